// The window of consecutive records a table holds in memory: loaded when a
// row outside it is reached, its changed records written back in one piece.
#include <algorithm>
#include <cstring>
#include <memory>

#include "storage/locked_file.h"
#include "storage/table.h"

namespace refyears {

void Table::Flush() const {
  if (dirty_last_ <= dirty_first_) return;
  const uint64_t offset = static_cast<uint64_t>(header_length_) +
                          static_cast<uint64_t>(window_first_ - 1 + dirty_first_) * record_length_;
  const size_t bytes = static_cast<size_t>(dirty_last_ - dirty_first_) * record_length_;
  file_->WriteAt(offset, window_.get() + static_cast<size_t>(dirty_first_) * record_length_, bytes);
  dirty_first_ = dirty_last_ = 0;
}

// The window's memory grows with the records it must hold, doubling up to its
// full size: a table of a few records (most tables of a small export) costs a
// small allocation, not a megabyte that is mapped and released again.
void Table::AllocateWindow(uint32_t records) const {
  if (records <= window_allocated_) return;
  constexpr uint32_t kFirstRecords = 64;
  const uint32_t grown = std::max({records, kFirstRecords, window_allocated_ * 2});
  const uint32_t allocated = std::min(window_capacity_, grown);
  auto bigger =
      std::make_unique_for_overwrite<char[]>(static_cast<size_t>(allocated) * record_length_);
  if (window_count_ > 0) {
    std::memcpy(bigger.get(), window_.get(), static_cast<size_t>(window_count_) * record_length_);
  }
  window_ = std::move(bigger);
  window_allocated_ = allocated;
}

char* Table::Row(uint32_t recno) const {
  if (recno < window_first_ || recno >= window_first_ + window_count_) {
    Flush();
    window_count_ = 0;  // nothing of the old window is kept
    window_first_ = (recno - 1) / window_capacity_ * window_capacity_ + 1;
    AllocateWindow(std::min(window_capacity_, count_ - window_first_ + 1));
    window_count_ = std::min(window_capacity_, count_ - window_first_ + 1);
    const size_t bytes = static_cast<size_t>(window_count_) * record_length_;
    const size_t got = file_->ReadAt(static_cast<uint64_t>(header_length_) +
                                         static_cast<uint64_t>(window_first_ - 1) * record_length_,
                                     window_.get(), bytes);
    // Records missing from a damaged file read as blank rows.
    if (got < bytes) std::memset(window_.get() + got, ' ', bytes - got);
  }
  return window_.get() + static_cast<size_t>(recno - window_first_) * record_length_;
}

const char* Table::CurrentRow() const {
  if (Eof()) return blank_row_.data();
  return Row(recno_);
}

char* Table::WritableRow() {
  if (Eof()) return nullptr;
  char* row = Row(recno_);
  const uint32_t at = recno_ - window_first_;
  if (dirty_last_ <= dirty_first_) {
    dirty_first_ = at;
    dirty_last_ = at + 1;
  } else {
    dirty_first_ = std::min(dirty_first_, at);
    dirty_last_ = std::max(dirty_last_, at + 1);
  }
  changed_ = true;
  return row;
}

}  // namespace refyears
