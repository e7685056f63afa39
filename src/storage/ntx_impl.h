// The open index's state, shared by the files that make up the index: its
// page cache over the file (ntx_cache.cc), its cursor and insertions
// (ntx_cursor.cc), and the builder that writes a new index (ntx_builder.cc).
// Internal to the table engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/file.h"
#include "storage/ntx.h"
#include "storage/ntx_page.h"

namespace refyears {
namespace ntx_internal {

inline constexpr size_t kMaxDepth = 64;               // deeper means a damaged file
inline constexpr uint32_t kLastOffset = 0xFFFFFC00u;  // the last page offset a u32 can name

// A page transfer: all of it or false with errno (EIO for a page beyond the
// end of the file).
bool WriteAll(const FileDescriptor& fd, uint64_t offset, const char* data, size_t n);
bool ReadAll(const FileDescriptor& fd, uint64_t offset, char* data, size_t n);
// The key cut or padded with 0 bytes to the key size.
std::string FitKey(std::string_view key, int key_size);
// Items as raw bytes: child, record number, key.
void MakeItem(char* out, uint32_t child, uint32_t recno, std::string_view key);

}  // namespace ntx_internal

// The open index: a bounded cache of pages over the file, and a cursor.
struct NtxIndex::Impl {
  // A page in memory, with its place in the file and in the cache's use order.
  struct Node {
    explicit Node(const NtxShape& shape) : page(shape) {}
    uint32_t offset = 0;
    NtxPage page;
    bool dirty = false;
    std::list<uint32_t>::iterator use;
  };
  // One level of the cursor: a page and, in the cursor's own page, the item
  // it stands on; in the pages above, the child slot taken on the way down.
  struct Step {
    uint32_t page;
    int slot;
  };

  FileDescriptor fd;
  std::string path;
  std::string expression;
  NtxShape shape;
  int decimals = 0;
  uint32_t root = 0;
  uint16_t version = 1;
  uint32_t end = 0;  // file length: the offset of the next appended page
  bool header_changed = false;
  // Whether entries with equal keys are in ascending record order, as they
  // are when records enter in the order of their numbers.
  bool records_in_order = true;

  std::unordered_map<uint32_t, std::unique_ptr<Node>> cache;
  std::list<uint32_t> use_order;  // most recently used first
  // The page first in the use order, so that the cursor's moves within one
  // page find it without a lookup; nullptr when the cache is empty.
  Node* recent = nullptr;

  std::vector<Step> cursor;
  bool valid = false;
  uint32_t current_recno = 0;
  std::string current_key;

  std::vector<char> scratch;  // the items of pages being shared or split

  // --- The page cache and the file (ntx_cache.cc) ----------------------------

  int item_size() const { return shape.item_size(); }

  void EncodeHeader(char* out) const;

  // The page at `offset`, read when it is not in memory. nullptr (errno set)
  // when the offset names no page of the file or the page cannot be read.
  Node* Fetch(uint32_t offset);
  Node* Keep(uint32_t offset, std::unique_ptr<Node> node);

  // A new empty page at the end of the file. nullptr (errno EFBIG) when the
  // file cannot grow further.
  Node* Append();
  bool WriteBack(Node* node);

  // Drops the least recently used pages beyond the cache's size, writing the
  // changed ones. A page that cannot be written stays in memory, to be tried
  // again; false (errno set) then. Pages are only dropped between operations,
  // so that an operation's pointers to pages stay valid.
  bool Trim();

  // Writes every changed page, in file order, and the changed header bytes.
  bool Flush();

  // --- The cursor and insertions (ntx_cursor.cc) ---------------------------
  // Key comparisons within a page (keys as unsigned bytes) -------------

  static int CompareKeys(std::string_view a, std::string_view b);

  // The number of items whose key is <= key: an entry with that key goes after them.
  static int CountNotAfter(const NtxPage& page, std::string_view key);

  // The number of items before the entry (key, recno): smaller keys, and
  // equal keys with smaller record numbers.
  static int CountBefore(const NtxPage& page, std::string_view key, uint32_t recno);

  // The number of items whose key is < key.
  static int CountBeforeKey(const NtxPage& page, std::string_view key);

  // --- The cursor ----------------------------------------------------------

  void Load(const Node* node, int slot);
  void Invalidate();
  bool DescendLeftmost(uint32_t offset);
  bool DescendRightmost(uint32_t offset);

  // From a place that may lie past the items of its page, up to the next item.
  bool SettleForward();

  // From a place that may lie before the items of its page, up to the item before.
  bool SettleBackward();
  bool First();
  bool Last();
  bool Next();
  bool Prev();

  // The cursor on the first entry at or after (key, recno), or none.
  bool LowerBound(std::string_view key, uint32_t recno, bool by_recno);
  bool OnEntry(std::string_view key, uint32_t recno) const;
  bool Seek(std::string_view key, uint32_t recno);

  // --- Changes ---------------------------------------------------------------

  // Shares the items of the neighbours F and R, the children of parent P's
  // item `separator` and of the slot after it: F keeps its first `keep` items
  // of the run F's items, the separator, R's items; the next item becomes the
  // separator, and R gets the rest. The separator's child stays F; the child
  // of the item going up becomes F's rightmost child, and the separator coming
  // down takes F's old rightmost child.
  void Share(Node* parent, int separator, Node* f, Node* r, int keep);

  // Puts `item` at position pos of the page at path[level], sharing with a
  // neighbour or splitting when the page is full. Sets *grew when pages were
  // added. False (errno set) when a page cannot be read.
  bool InsertAt(const std::vector<Step>& path, size_t level, int pos, std::string item, bool* grew);
  bool Insert(std::string_view key, uint32_t recno);

  // The right edge of a tree built bottom up: each page on the rightmost
  // path that holds fewer than half items gets items from its left neighbour.
  bool RebalanceRightEdge();
};

}  // namespace refyears
