// The abstract export: one line per paper with an abstract, "nr| abstract",
// first into "temp.txt" through the alternate output, then into
// "abstract.txt", which is "temp.txt" without the line break that begins it.
#pragma once

namespace refyears {

// Console output off; closes all tables and opens `ti` in area 1; writes the
// line `nr` + "| " + TRIM(`abs`) of every row whose trimmed abstract begins
// with a byte above the blank, each line led by CR LF, to the alternate file
// "temp.txt" (0x1A at its end when it is closed); then WriteAbstractFile().
// Leaves `ti` open in area 1 at its end and console output off.
void ExportAbstracts();

// "abstract.txt" anew: every byte of "temp.txt" from its third on, copied in
// blocks of 512 bytes. A missing "temp.txt" gives an empty "abstract.txt".
// A file that cannot be created is "Error BASE/2013  Create error:
// abstract.txt", a failed write "Error BASE/2016  Write error: abstract.txt";
// both go to the default error handling with Quit and Retry, and Retry
// repeats the creation or the write of what is still unwritten.
void WriteAbstractFile();

}  // namespace refyears
