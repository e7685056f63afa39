// One B-tree page of an NTX index, held in memory with its items in slot
// order, and its 1024 bytes on disk.
//
// Page on disk (k = key size, m = maximum items per page):
//   OFFSET          SIZE          DESCRIPTION
//        0             2          n, the number of items (0 <= n <= m)
//        2      2 (m + 1)         offset within the page of each of the m + 1 item slots
//   2 + 2 (m + 1)  (m + 1)(k + 8) the item slots
//   rest                          0
//
// Item (k + 8 bytes):
//        0             4          child page holding the keys before this item (0 in a leaf)
//        4             4          record number
//        8             k          key bytes
//
// Items 0 .. n-1 are named by offsets 0 .. n-1 in key order; offset n names
// the slot whose child is the rightmost child (keys after item n-1). That
// slot's record number and key bytes are written as 0.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "storage/coding.h"

namespace refyears {

constexpr int kNtxPageSize = 1024;
constexpr int kNtxItemHeader = 8;  // child and record number before the key

// The sizes that every page of one index shares.
struct NtxShape {
  int key_size = 0;   // k
  int max_items = 0;  // m
  int item_size() const { return key_size + kNtxItemHeader; }
  int half() const { return max_items / 2; }
  int first_slot() const { return 2 + 2 * (max_items + 1); }
};

// Items as raw bytes, in the layout above.
inline uint32_t ItemChild(const char* item) { return GetU32(item); }
inline uint32_t ItemRecno(const char* item) { return GetU32(item + 4); }
inline std::string_view ItemKey(const char* item, int key_size) {
  return std::string_view(item + kNtxItemHeader, static_cast<size_t>(key_size));
}
inline void SetItemChild(char* item, uint32_t child) { PutU32(item, child); }

class NtxPage {
 public:
  explicit NtxPage(const NtxShape& shape) : shape_(shape) { slots_.fill(0); }

  int count() const { return count_; }
  void set_count(int n) { count_ = n; }
  bool is_leaf() const { return child(0) == 0; }

  // Slot i, 0 <= i <= m; slot count() holds the rightmost child.
  char* item(int i) { return slots_.data() + i * shape_.item_size(); }
  const char* item(int i) const { return slots_.data() + i * shape_.item_size(); }
  uint32_t child(int i) const { return ItemChild(item(i)); }
  uint32_t recno(int i) const { return ItemRecno(item(i)); }
  std::string_view key(int i) const { return ItemKey(item(i), shape_.key_size); }
  void set_child(int i, uint32_t c) { SetItemChild(item(i), c); }
  uint32_t rightmost() const { return child(count_); }
  void set_rightmost(uint32_t c) { set_child(count_, c); }

  // Puts the item bytes `data` (item_size long) at position i, 0 <= i <=
  // count() < m, moving items i .. count()-1 and the rightmost slot up by one.
  void InsertItem(int i, const char* data);
  // Replaces the items by `n` items copied from `data`, then the rightmost child.
  void Assign(const char* data, int n, uint32_t rightmost);
  // No items and no rightmost child.
  void Clear() { Assign(item(0), 0, 0); }

  // The page's 1024 bytes: a fresh offsets array in slot order and 0 in every
  // byte that no item uses.
  void Encode(char* out) const;
  // Reads a page through its offsets array. False when the count or an
  // offset does not fit the page.
  bool Decode(const char* in);

 private:
  NtxShape shape_;
  int count_ = 0;
  std::array<char, kNtxPageSize> slots_;
};

}  // namespace refyears
