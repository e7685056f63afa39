// The abstract export: one line per paper with an abstract, "nr| abstract",
// first into "temp.txt" through the line sink the run hands it, then into
// "abstract.txt", which is "temp.txt" without the line break that begins it.
#pragma once

#include "base/error.h"
#include "base/line_sink.h"

namespace refyears {

// Closes all tables and opens `ti` in area 1; removes "temp.txt" and opens it
// in `lines`, hands it the line `nr` + "| " + TRIM(`abs`) of every row whose
// trimmed abstract begins with a byte above the blank, and closes it (the
// run's sink leads each line with CR LF and ends the file with 0x1A); then
// WriteAbstractFile(). Leaves `ti` open in area 1 at its end.
void ExportAbstracts(LineSink& lines, CallSite caller = CallSite::Here());

// "abstract.txt" anew: every byte of "temp.txt" from its third on, copied in
// blocks of 512 bytes. A missing "temp.txt" gives an empty "abstract.txt".
// A file that cannot be created is "Error BASE/2013  Create error:
// abstract.txt", a failed write "Error BASE/2016  Write error: abstract.txt";
// both go to the default error handling with Quit and Retry, and Retry
// repeats the creation or the write of what is still unwritten.
void WriteAbstractFile(CallSite where = CallSite::Here());

}  // namespace refyears
