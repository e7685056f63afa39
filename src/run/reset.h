// The reset between and after the stages: all tables closed (area 1 current),
// the list of input fields emptied, alternate output off and the alternate
// file closed with its 0x1A. Working values are the stages' own locals, so
// nothing else is left to release.
#pragma once

#include "base/error.h"

namespace refyears {

void Reset(CallSite where = CallSite::Here());

}  // namespace refyears
