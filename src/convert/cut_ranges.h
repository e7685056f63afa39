// Removes byte ranges from a file in place: what follows each range moves up
// over it, and the file is shortened by their total. The converter uses it for
// records it wrote before a fuller copy of the same paper came.
#pragma once

#include <cstdint>
#include <vector>

namespace refyears::convert {

struct ByteRange {
  uint64_t begin = 0;
  uint64_t end = 0;  // one past the last byte
};

// Ranges may come in any order; they must not overlap and must lie within the
// file's `length` bytes. Returns the errno of a failure, 0 when done.
int CutRanges(int fd, uint64_t length, std::vector<ByteRange> ranges);

}  // namespace refyears::convert
