/*
 * Edits an NTX page in memory and converts it to and from its disk bytes. In memory the items lie
 * back to back, with the rightmost child in slot count_, so adding an item shifts bytes. Decode
 * follows the stored offsets to rebuild that layout, and Encode writes fresh ascending ones.
 */
#include "storage/ntx_page.h"

#include <cstring>

namespace refyears {

void NtxPage::InsertItem(int i, const char* data) {
  const size_t size = static_cast<size_t>(shape_.item_size());
  // Items i .. count_-1 and the rightmost slot move up one slot.
  std::memmove(item(i + 1), item(i), static_cast<size_t>(count_ - i + 1) * size);
  // The slots from i on have already moved, so `data` must not point into them.
  std::memcpy(item(i), data, size);
  ++count_;
}

void NtxPage::Assign(const char* data, int n, uint32_t rightmost) {
  // The ranges may overlap: Clear passes the page's own first slot.
  std::memmove(item(0), data, static_cast<size_t>(n) * static_cast<size_t>(shape_.item_size()));
  // Set before set_rightmost, which writes to slot count_.
  count_ = n;
  std::memset(item(n), 0, static_cast<size_t>(shape_.item_size()));
  set_rightmost(rightmost);
}

void NtxPage::Encode(char* out) const {
  const int size = shape_.item_size();
  std::memset(out, 0, kNtxPageSize);
  PutU16(out, static_cast<uint16_t>(count_));
  // Unused slots get offsets too: k = 10 and m = 50 give 104, 122 and so on up to 1004.
  for (int i = 0; i <= shape_.max_items; ++i) {
    PutU16(out + 2 + 2 * i, static_cast<uint16_t>(shape_.first_slot() + i * size));
  }
  char* slots = out + shape_.first_slot();
  std::memcpy(slots, item(0), static_cast<size_t>(count_) * static_cast<size_t>(size));
  // The rightmost slot: only its child; record number and key stay 0.
  PutU32(slots + count_ * size, rightmost());
}

// On false count_ keeps its old value, but slots before the bad offset are already overwritten.
bool NtxPage::Decode(const char* in) {
  const int size = shape_.item_size();
  const int n = GetU16(in);
  if (n > shape_.max_items) return false;
  for (int i = 0; i <= n; ++i) {
    const int offset = GetU16(in + 2 + 2 * i);
    if (offset < 2 || offset + size > kNtxPageSize) return false;
    if (i < n) {
      std::memcpy(item(i), in + offset, static_cast<size_t>(size));
    } else {
      std::memset(item(i), 0, static_cast<size_t>(size));
      std::memcpy(item(i), in + offset, 4);
    }
  }
  count_ = n;
  return true;
}

}  // namespace refyears
