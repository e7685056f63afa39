// The export normaliser: "scopus.ris" becomes the cleaned export "scopus.txt"
// in the current working directory (line ends made CR LF, 0xFF and 0xFE bytes
// removed, long lines cut into pieces of nine 100-byte blocks).
//
// The export is cut into blocks of 100 bytes, the last one partly filled (0 to
// 99 bytes, padded with blanks). Each block, in order:
//   1. every 0xFF and every 0xFE byte is removed;
//   2. a CR that is the 100th byte of a block from which nothing was removed
//      is dropped;
//   3. every CR becomes CR CR LF and every LF becomes CR LF;
//   4. a block without a line break that is the ninth in a row gets the marker
//      "|||", CR, LF and 6 blanks (the counter restarts after a line break or
//      a marker);
//   5. the last block is written without its trailing blanks.
//
//   'TY  - JOUR' LF          ->  'TY  - JOUR' CR LF
//   'TY  - JOUR' CR LF       ->  'TY  - JOUR' CR CR LF CR LF
//   99 x 'A', CR, LF, 'B'    ->  99 x 'A', CR, LF, 'B'   (the CR was byte 100)
//   'ER  - ' (no line end)   ->  'ER  -'
//
// The export is streamed through buffers of kNormaliseReadBytes; it is never
// held whole. "scopus.txt" is always deleted and created anew.
//
// Failures go to the error handler (storage/error.h), each with Retry, which
// repeats the failed step, and Quit, which ends the run:
//   "Error BASE/2009  Open error: scopus.ris"    it exists but cannot be opened
//   "Error BASE/2011  Read error: scopus.ris"    it cannot be read (a folder)
//   "Error BASE/2013  Create error: scopus.txt"  it cannot be created anew
//   "Error BASE/2016  Write error: scopus.txt"   it cannot be written (disk full)
// A missing "scopus.ris" is no failure: "scopus.txt" is left empty.
#pragma once

#include <cstddef>

#include "base/error.h"

namespace refyears {

// The size of one read of the export: a whole number of 100-byte blocks.
inline constexpr size_t kNormaliseReadBytes = 10240 * 100;

void NormaliseExport(CallSite caller = CallSite::Here());

}  // namespace refyears
