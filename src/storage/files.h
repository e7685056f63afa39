// Byte-level file primitives on the current working directory. They report
// trouble only through their results: a handle of -1, reads of 0 bytes,
// writes that write nothing.
#pragma once

#include <cstdint>
#include <string>

#include "base/text.h"

namespace refyears {

using FileHandle = int64_t;  // -1 stands for no file

FileHandle FOPEN(const std::string& name);    // read only, shared; -1 when it cannot be opened
FileHandle FCREATE(const std::string& name);  // created or emptied, read/write; -1 on failure
int FERASE(const std::string& name);          // 0 when done, -1 when not
// Reads up to n bytes into the first bytes of buffer (at least n long); returns
// the count read, 0 at the end, for h == -1 and on a failed read.
int64_t FREAD(FileHandle h, Text& buffer, int64_t n);
int64_t FWRITE(FileHandle h, std::string_view s);
int64_t FWRITE(FileHandle h, std::string_view s, int64_t n);
void FCLOSE(FileHandle h);

// The operating system's error number of the last failed primitive, 0 when
// the last one succeeded (the mended import failures report it).
int FERROR();

}  // namespace refyears
