/*
 * Turns alternate output off before dropping its file, once tables and fields are cleared.
 */
#include "run/reset.h"

#include "console/form.h"
#include "console/output.h"
#include "storage/workareas.h"

namespace refyears {

void Reset(CallSite where) {
  NoteCall(where);
  DBCLOSEALL();
  GETLIST().clear();
  SetAlternate(false);
  SetAlternateFile("");
}

}  // namespace refyears
