#include "run/reset.h"

#include "console/form.h"
#include "console/output.h"
#include "storage/workareas.h"

namespace refyears {

void Reset() {
  DBCLOSEALL();
  GETLIST().clear();
  SetAlternate(false);
  SetAlternateFile("");
}

}  // namespace refyears
