// Telling the free sources' exports and the BibTeX exports from their first
// bytes, and the exports that cannot give a spectrum, with what to export
// instead.
#pragma once

#include <string>
#include <string_view>

#include "convert/input_reader.h"

namespace refyears::convert {

// OpenAlex or Crossref JSON, Web of Science or Scopus BibTeX; kUnknown for
// anything else. `head` is the decompressed start of the input, BOM removed.
Format DetectFreeFormat(std::string_view head);

// Why an export this program does not read is refused, and what to export
// instead; "" when it is nothing known.
std::string RefusalReason(std::string_view head);

}  // namespace refyears::convert
