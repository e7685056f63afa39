// The export normaliser: "scopus.ris" becomes the cleaned export "scopus.txt"
// in the current working directory (line ends made CR LF, 0xFF and 0xFE bytes
// removed, long lines cut into pieces of nine 100-byte blocks).
#pragma once

namespace refyears {

void NormaliseExport();

}  // namespace refyears
