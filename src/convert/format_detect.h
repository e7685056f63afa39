// Which export an input is, told from its first bytes, never from its name.
#pragma once

#include <string>
#include <string_view>

#include "convert/input_reader.h"

namespace refyears::convert {

// The format of an export whose first bytes (up to 64 KiB, see
// InputFile::head) are `head`.
Format DetectFormat(std::string_view head);

// Why an input whose head is `head` is no export this program reads, in
// words a user can act on: an empty file, UTF-16 text, a CSV that a
// spreadsheet re-saved with semicolons, an archive, a web page, or else what
// was expected.
std::string WhyNoExport(std::string_view head);

}  // namespace refyears::convert
