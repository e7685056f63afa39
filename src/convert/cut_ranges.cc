/*
 * Closes the gaps by copying the kept bytes towards the front in one pass, then cutting off the
 * tail. With length 100 and ranges 10-20 and 50-60, bytes 20-49 move to 10, bytes 60-99 to 40, and
 * the file ends at 80.
 */
#include "convert/cut_ranges.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/file.h"

namespace refyears::convert {

int CutRanges(int fd, uint64_t length, std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  constexpr size_t kBlock = 1 << 20;
  std::unique_ptr<char[]> block(new char[kBlock]);
  uint64_t write_at = ranges.empty() ? length : ranges.front().begin;
  for (size_t i = 0; i < ranges.size(); ++i) {
    // Sorting by begin makes a comparison with the previous range enough to find an overlap.
    if (ranges[i].end < ranges[i].begin || ranges[i].end > length ||
        (i > 0 && ranges[i].begin < ranges[i - 1].end)) {
      return EINVAL;
    }
    // The bytes between this range and the next (or the end) move up.
    uint64_t read_at = ranges[i].end;
    uint64_t until = i + 1 < ranges.size() ? ranges[i + 1].begin : length;
    // Copying forwards is sound because write_at never passes read_at, so no unread byte is
    // overwritten.
    while (read_at < until) {
      size_t size = static_cast<size_t>(std::min<uint64_t>(kBlock, until - read_at));
      Transfer read = ReadFullAt(fd, read_at, block.get(), size);
      if (read.error != 0) return read.error;
      if (read.done != size) return EIO;
      Transfer written = WriteFullAt(fd, write_at, block.get(), size);
      if (written.error != 0) return written.error;
      read_at += size;
      write_at += size;
    }
  }
  return TruncateFile(fd, write_at);
}

}  // namespace refyears::convert
