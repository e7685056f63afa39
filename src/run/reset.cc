#include "run/reset.h"

#include "console/output.h"
#include "storage/workareas.h"

namespace refyears {

void Reset() {
  DBCLOSEALL();
  SetAlternate(false);
  SetAlternateFile("");
}

}  // namespace refyears
