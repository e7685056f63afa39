// Sorting of 64-bit index entries in bounded memory. Up to a run's worth of
// entries is held and sorted at a time; when there are more, each sorted run
// is written to an unnamed scratch file (gone when the sorter is) and the runs
// are merged as they are read back, through small buffers. The order walked is
// the same as sorting all entries at once. Entries given in ascending order
// of their low words (an index's record numbers) sort in linear time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/file.h"

namespace refyears {

class EntrySorter {
 public:
  static constexpr size_t kRunEntries = size_t{1} << 19;  // 4 MiB of entries, as much to sort

  // The scratch file is made in `scratch_dir` (the index's folder), or else in
  // the system's temporary folder; with neither, the entries stay in memory.
  explicit EntrySorter(std::string scratch_dir, size_t run_entries = kRunEntries);
  ~EntrySorter();
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  void Add(uint64_t entry);
  // Calls `visit` for every entry in ascending order; may be called again.
  // Returns false (errno set) when the scratch file cannot be read back; the
  // walk then stops part way.
  bool ForEach(const std::function<void(uint64_t)>& visit);
  // True when runs went to the scratch file (for the tests).
  bool spilled() const { return !runs_.empty(); }

 private:
  struct Run {
    uint64_t offset;  // in bytes
    uint64_t count;
  };
  bool SpillRun();
  void SortPending();
  bool Merge(const std::function<void(uint64_t)>& visit);

  std::string scratch_dir_;
  size_t run_entries_;
  std::vector<uint64_t> pending_;  // the run being gathered, or all entries when not spilled
  std::vector<Run> runs_;
  FileDescriptor scratch_;
  bool scratch_failed_ = false;  // then everything is kept in memory
  uint64_t scratch_size_ = 0;
  bool sorted_ = false;
  // Whether the low words of the pending entries rose with every Add.
  bool low_words_ascend_ = true;
  bool has_last_ = false;
  uint32_t last_low_word_ = 0;
};

}  // namespace refyears
