// Which export an input is, told from its first bytes, never from its name.
#pragma once

#include <string_view>

#include "convert/file_io.h"
#include "convert/input_reader.h"

namespace refyears::convert {

// The format of an export whose first bytes (up to 64 KiB) are `head`.
Format DetectFormat(std::string_view head);

// Reads the head of `path` and detects its format.
Format DetectFileFormat(const std::string& path);

}  // namespace refyears::convert
