// The error box of the default error handling: the message, "(DOS Error n)"
// when there is an OS error, and the choices the error permits. On a terminal a
// framed box answered with the arrow keys and Enter or a choice's first letter;
// otherwise plain lines on standard output and one key read from standard
// input (the end of input chooses Quit).
#pragma once

#include "base/error.h"

namespace refyears {

Choice ShowErrorBox(const Error& error);

}  // namespace refyears
