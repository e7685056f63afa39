// The conversion of one run: every input in turn into one classic RIS file,
// duplicates dropped, the log beside it, a summary on the error stream.
#pragma once

#include <ostream>

#include "convert/options.h"

namespace refyears::convert {

// Returns the exit code: 0 when the output was written, 1 when an input could
// not be read or is no export this program reads (no output is left then).
int Convert(const Options& options, std::ostream& messages);

}  // namespace refyears::convert
