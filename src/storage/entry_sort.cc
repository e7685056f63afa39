#include "storage/entry_sort.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <queue>
#include <utility>

#include "base/file.h"

namespace refyears {
namespace {

// An unnamed file in `dir`, or else in the temporary folder; none when
// neither can hold one.
FileDescriptor OpenScratch(const std::string& dir) {
  FileDescriptor fd = OpenFile(dir.empty() ? "." : dir, O_TMPFILE | O_RDWR, 0600);
  if (fd.is_open()) return fd;
  const char* tmp = std::getenv("TMPDIR");
  return OpenFile(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", O_TMPFILE | O_RDWR, 0600);
}

// Up to this many entries are sorted whole.
constexpr size_t kWholeSortEntries = 4096;

// Sorts entries whose low words ascend in the order given: a stable sort on
// the high word alone, which then orders by the low word within equal high
// words as a full sort would. Two passes of a 16-bit radix, each passed over
// when all entries share its digit (the keys of one index mostly do).
void SortByHighWord(std::vector<uint64_t>& entries, std::vector<uint64_t>& scratch) {
  // A few thousand entries (the years of a series) sort faster whole than
  // through two passes over 65,536 counters, and stand in the same order:
  // within equal high words the low words ascend either way.
  if (entries.size() <= kWholeSortEntries) {
    std::sort(entries.begin(), entries.end());
    return;
  }
  for (int shift : {32, 48}) {
    std::vector<uint32_t> counts(65536 + 1, 0);
    for (uint64_t e : entries) ++counts[((e >> shift) & 0xFFFF) + 1];
    if (std::find(counts.begin(), counts.end(), entries.size()) != counts.end()) continue;
    for (size_t d = 1; d < counts.size(); ++d) counts[d] += counts[d - 1];
    scratch.resize(entries.size());
    for (uint64_t e : entries) scratch[counts[(e >> shift) & 0xFFFF]++] = e;
    entries.swap(scratch);
  }
  scratch.clear();
  scratch.shrink_to_fit();
}

}  // namespace

void EntrySorter::SortPending() {
  if (low_words_ascend_) {
    std::vector<uint64_t> scratch;
    SortByHighWord(pending_, scratch);
  } else {
    std::sort(pending_.begin(), pending_.end());
  }
  // Sorted in place, the entries no longer stand in the order of their low
  // words; one added later is sorted with them by a full sort.
  low_words_ascend_ = false;
}

EntrySorter::EntrySorter(std::string scratch_dir, size_t run_entries)
    : scratch_dir_(std::move(scratch_dir)), run_entries_(std::max<size_t>(run_entries, 1)) {}

EntrySorter::~EntrySorter() = default;

void EntrySorter::Add(uint64_t entry) {
  sorted_ = false;
  const uint32_t low = static_cast<uint32_t>(entry);
  if (has_last_ && low <= last_low_word_) low_words_ascend_ = false;
  last_low_word_ = low;
  has_last_ = true;
  pending_.push_back(entry);
  if (pending_.size() >= run_entries_ && !scratch_failed_ && !SpillRun()) {
    // No scratch space: the entries are sorted in memory as a whole instead.
    scratch_failed_ = true;
  }
}

bool EntrySorter::SpillRun() {
  if (!scratch_.is_open()) {
    scratch_ = OpenScratch(scratch_dir_);
    if (!scratch_.is_open()) return false;
  }
  SortPending();
  const size_t bytes = pending_.size() * sizeof(uint64_t);
  if (WriteFullAt(scratch_.get(), scratch_size_, reinterpret_cast<const char*>(pending_.data()),
                  bytes)
          .error != 0) {
    return false;
  }
  runs_.push_back(Run{scratch_size_, pending_.size()});
  scratch_size_ += bytes;
  pending_.clear();
  low_words_ascend_ = true;
  has_last_ = false;
  return true;
}

bool EntrySorter::ForEach(const std::function<void(uint64_t)>& visit) {
  if (!sorted_) {
    SortPending();
    sorted_ = true;
  }
  if (runs_.empty()) {
    for (uint64_t entry : pending_) visit(entry);
    return true;
  }
  return Merge(visit);
}

// The runs on file and the one still in memory, merged through a heap.
bool EntrySorter::Merge(const std::function<void(uint64_t)>& visit) {
  struct Source {
    std::vector<uint64_t> buffer;
    size_t position = 0;
    uint64_t next_offset = 0;  // in the scratch file
    uint64_t left_on_file = 0;
  };
  const size_t sources_count = runs_.size() + 1;
  // About 4 MiB of buffers in all, at least 4 KiB each.
  const size_t buffer_entries =
      std::clamp<size_t>((size_t{4} << 20) / sizeof(uint64_t) / sources_count, 512, 65536);
  std::vector<Source> sources(sources_count);
  for (size_t i = 0; i < runs_.size(); ++i) {
    sources[i].next_offset = runs_[i].offset;
    sources[i].left_on_file = runs_[i].count;
  }
  auto refill = [&](Source& source) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(source.left_on_file, buffer_entries));
    source.buffer.resize(n);
    source.position = 0;
    if (n == 0) return true;
    const size_t bytes = n * sizeof(uint64_t);
    const Transfer read = ReadFullAt(scratch_.get(), source.next_offset,
                                     reinterpret_cast<char*>(source.buffer.data()), bytes);
    if (read.done < bytes) {
      errno = read.error != 0 ? read.error : EIO;  // shorter than what was written to it
      return false;
    }
    source.next_offset += n * sizeof(uint64_t);
    source.left_on_file -= n;
    return true;
  };
  using Head = std::pair<uint64_t, size_t>;  // entry, source
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (!refill(sources[i])) return false;
    if (!sources[i].buffer.empty()) heads.emplace(sources[i].buffer[0], i);
  }
  // The last run is the one still in memory, read in place.
  const size_t in_memory = runs_.size();
  if (!pending_.empty()) heads.emplace(pending_[0], in_memory);
  while (!heads.empty()) {
    const auto [entry, i] = heads.top();
    heads.pop();
    visit(entry);
    Source& source = sources[i];
    ++source.position;
    if (i == in_memory) {
      if (source.position < pending_.size()) heads.emplace(pending_[source.position], i);
      continue;
    }
    if (source.position == source.buffer.size() && !refill(source)) return false;
    if (source.position < source.buffer.size()) heads.emplace(source.buffer[source.position], i);
  }
  return true;
}

}  // namespace refyears
