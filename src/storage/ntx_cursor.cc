/*
 * Walks the tree in key order and inserts entries into it. The cursor is a stack of page offsets
 * and slots from the root down: a descent pushes steps, and a settle pops those that have run out
 * of items until one names an entry, which Load copies out. Items of inner pages are entries too,
 * so a walk passes between them and the subtrees beside them. Insertion descends with a path of
 * its own and works back up it when pages are full. The public moves, Seek and Insert end with
 * Trim, which offsets and copied entries survive but page pointers may not.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/coding.h"
#include "storage/ntx.h"
#include "storage/ntx_impl.h"

namespace refyears {
namespace {

using ntx_internal::FitKey;
using ntx_internal::kLastOffset;
using ntx_internal::kMaxDepth;
using ntx_internal::MakeItem;

}  // namespace

// Only the common length is compared, so a key that is a prefix of the other would count as equal.
// Callers therefore pass keys already fitted to the key size.
int NtxIndex::Impl::CompareKeys(std::string_view a, std::string_view b) {
  return std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
}

// A binary search for the end of the equal keys: among A, B, B, C the key B gives 3, where
// CountBeforeKey gives 1.
int NtxIndex::Impl::CountNotAfter(const NtxPage& page, std::string_view key) {
  int low = 0, high = page.count();
  while (low < high) {
    const int mid = (low + high) / 2;
    if (CompareKeys(page.key(mid), key) <= 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// The search assumes that equal keys are in record order. When they are not, the result is only a
// place to start from, and Seek falls back to a scan.
int NtxIndex::Impl::CountBefore(const NtxPage& page, std::string_view key, uint32_t recno) {
  int low = 0, high = page.count();
  while (low < high) {
    const int mid = (low + high) / 2;
    const int order = CompareKeys(page.key(mid), key);
    if (order < 0 || (order == 0 && page.recno(mid) < recno)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

int NtxIndex::Impl::CountBeforeKey(const NtxPage& page, std::string_view key) {
  int low = 0, high = page.count();
  while (low < high) {
    const int mid = (low + high) / 2;
    if (CompareKeys(page.key(mid), key) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

void NtxIndex::Impl::Load(const Node* node, int slot) {
  valid = true;
  current_recno = node->page.recno(slot);
  // The key is copied because its page may be dropped from the cache before the caller asks for
  // it.
  current_key = std::string(node->page.key(slot));
}

void NtxIndex::Impl::Invalidate() {
  valid = false;
  cursor.clear();
  current_recno = 0;
  current_key.clear();
}

bool NtxIndex::Impl::DescendLeftmost(uint32_t offset) {
  for (;;) {
    // The depth limit also ends the descent when damaged child links form a loop.
    if (cursor.size() >= kMaxDepth) return (errno = EIO, false);
    Node* node = Fetch(offset);
    if (!node) return false;
    cursor.push_back({offset, 0});
    if (node->page.is_leaf()) return true;
    offset = node->page.child(0);
  }
}

bool NtxIndex::Impl::DescendRightmost(uint32_t offset) {
  for (;;) {
    if (cursor.size() >= kMaxDepth) return (errno = EIO, false);
    Node* node = Fetch(offset);
    if (!node) return false;
    if (node->page.is_leaf()) {
      // An empty leaf gives slot -1, which SettleBackward takes as nothing left here and goes up.
      cursor.push_back({offset, node->page.count() - 1});
      return true;
    }
    // A slot equal to the count stands for the rightmost child. Coming back up, SettleBackward
    // lowers it by one to reach the page's last item.
    cursor.push_back({offset, node->page.count()});
    offset = node->page.rightmost();
  }
}

bool NtxIndex::Impl::SettleForward() {
  while (!cursor.empty()) {
    Node* node = Fetch(cursor.back().page);
    if (!node) return false;
    if (cursor.back().slot < node->page.count()) {
      Load(node, cursor.back().slot);
      return true;
    }
    cursor.pop_back();  // the slot above, taken down, names the next item
  }
  return false;
}

bool NtxIndex::Impl::SettleBackward() {
  while (!cursor.empty()) {
    if (cursor.back().slot >= 0) {
      Node* node = Fetch(cursor.back().page);
      if (!node) return false;
      Load(node, cursor.back().slot);
      return true;
    }
    cursor.pop_back();
    if (!cursor.empty()) --cursor.back().slot;  // the item before the child taken
  }
  return false;
}

bool NtxIndex::Impl::First() {
  Invalidate();
  if (fd.is_open() && DescendLeftmost(root) && SettleForward()) return true;
  Invalidate();
  return false;
}

bool NtxIndex::Impl::Last() {
  Invalidate();
  if (fd.is_open() && DescendRightmost(root) && SettleBackward()) return true;
  Invalidate();
  return false;
}

bool NtxIndex::Impl::Next() {
  if (!valid) return false;
  Node* node = Fetch(cursor.back().page);
  bool ok = node != nullptr;
  if (ok) {
    // After item i of an inner page comes the leftmost entry under child i + 1. In a leaf, the
    // raised slot is itself the next place, and SettleForward goes up if it is past the end.
    const int child_slot = ++cursor.back().slot;
    if (!node->page.is_leaf()) ok = DescendLeftmost(node->page.child(child_slot));
  }
  if (ok && SettleForward()) return true;
  Invalidate();
  return false;
}

bool NtxIndex::Impl::Prev() {
  // Without a current entry, as after Next has run off the end, moving back gives the last entry.
  if (!valid) return Last();
  // The descent and the settling change the stack, so a copy is kept for a failed move. The
  // current record number and key need no copy, because Load runs only on success.
  const std::vector<Step> saved = cursor;
  Node* node = Fetch(cursor.back().page);
  bool ok = node != nullptr;
  if (ok) {
    if (node->page.is_leaf()) {
      --cursor.back().slot;
    } else {
      // The entry before an inner item is the last one under that item's own child, so the slot
      // stays as the child taken.
      ok = DescendRightmost(node->page.child(cursor.back().slot));
    }
  }
  if (ok && SettleBackward()) return true;
  cursor = saved;  // before the first: stays there
  valid = true;
  return false;
}

// With by_recno false the record number is ignored and the cursor goes to the first entry with the
// key. A position past the end of a leaf is fine, as SettleForward then finds the next entry in a
// page above.
bool NtxIndex::Impl::LowerBound(std::string_view key, uint32_t recno, bool by_recno) {
  Invalidate();
  if (!fd.is_open()) return false;
  uint32_t offset = root;
  for (;;) {
    if (cursor.size() >= kMaxDepth) return (errno = EIO, false);
    Node* node = Fetch(offset);
    if (!node) return false;
    const int pos =
        by_recno ? CountBefore(node->page, key, recno) : CountBeforeKey(node->page, key);
    cursor.push_back({offset, pos});
    if (node->page.is_leaf()) break;
    offset = node->page.child(pos);
  }
  if (SettleForward()) return true;
  Invalidate();
  return false;
}

bool NtxIndex::Impl::OnEntry(std::string_view key, uint32_t recno) const {
  return valid && current_recno == recno && current_key == key;
}

bool NtxIndex::Impl::Seek(std::string_view key, uint32_t recno) {
  // While equal keys are in record order, the entry lies where the
  // descent by key and record number leads.
  if (LowerBound(key, recno, true) && OnEntry(key, recno)) return true;
  // Otherwise it may be anywhere among the entries with that key.
  if (!records_in_order && LowerBound(key, 0, false)) {
    // Next clears valid at the end of the index or on a failed read, which also ends this loop.
    while (valid && current_key == key) {
      if (current_recno == recno) return true;
      Next();
    }
  }
  // The scan has moved the cursor, so it is put back where the entry would be expected before
  // reporting that it is absent.
  LowerBound(key, recno, true);
  return false;
}

// The run is built in scratch before any page changes, because all three pages are both read and
// overwritten. With 4 items in F, 2 in R and keep 3, the run has 7 items: F keeps 3, the fourth
// goes up and R gets 3.
void NtxIndex::Impl::Share(Node* parent, int separator, Node* f, Node* r, int keep) {
  const size_t size = static_cast<size_t>(item_size());
  const int fc = f->page.count();
  const int rc = r->page.count();
  const int total = fc + rc + 1;
  scratch.resize(static_cast<size_t>(total) * size);
  char* run = scratch.data();
  std::memcpy(run, f->page.item(0), static_cast<size_t>(fc) * size);
  char* down = run + static_cast<size_t>(fc) * size;
  std::memcpy(down, parent->page.item(separator), size);
  SetItemChild(down, f->page.rightmost());
  std::memcpy(down + size, r->page.item(0), static_cast<size_t>(rc) * size);

  const char* up = run + static_cast<size_t>(keep) * size;
  const uint32_t r_rightmost = r->page.rightmost();
  f->page.Assign(run, keep, ItemChild(up));
  std::memcpy(parent->page.item(separator), up, size);
  // The copied item still names the child that has just become F's rightmost, so its child is set
  // back to F.
  parent->page.set_child(separator, f->offset);
  r->page.Assign(up + size, total - keep - 1, r_rightmost);
  f->dirty = r->dirty = parent->dirty = true;
}

bool NtxIndex::Impl::InsertAt(const std::vector<Step>& path, size_t level, int pos,
                              std::string item, bool* grew) {
  const size_t size = static_cast<size_t>(item_size());
  const int m = shape.max_items;
  for (;;) {
    Node* node = Fetch(path[level].page);
    if (!node) return false;
    if (node->page.count() < m) {
      node->page.InsertItem(pos, item.data());
      node->dirty = true;
      return true;
    }
    if (level > 0) {
      Node* parent = Fetch(path[level - 1].page);
      if (!parent) return false;
      const int s = path[level - 1].slot;
      Node* f = nullptr;
      Node* r = nullptr;
      int separator = 0, place = 0;  // place: position in the run F, separator, R
      // The right neighbour is used when there is one, otherwise the left. A parent without items
      // offers neither, and the page is split.
      if (s < parent->page.count()) {
        f = node;
        r = Fetch(parent->page.child(s + 1));
        if (!r) return false;
        separator = s;
        place = pos;
      } else if (s > 0) {
        f = Fetch(parent->page.child(s - 1));
        if (!f) return false;
        r = node;
        separator = s - 1;
        place = f->page.count() + 1 + pos;
      }
      // Both pages must have a free place after sharing, whichever gets the new item. With m = 4,
      // 4 and 2 items become 3 and 3, but 4 and 3 would leave one page full.
      if (f && f->page.count() + r->page.count() <= 2 * (m - 1)) {
        const int keep = (f->page.count() + r->page.count() + 1) / 2;
        Share(parent, separator, f, r, keep);
        // Place keep lies just before the new separator, so the item can still go at the end of F.
        // Later places lose the keep + 1 items now before R.
        if (place <= keep) {
          f->page.InsertItem(place, item.data());
        } else {
          r->page.InsertItem(place - keep - 1, item.data());
        }
        return true;
      }
    }
    // Split: of the m + 1 items, the first (m + 1) / 2 go to a new page and
    // the next one goes up, naming the new page as its child.
    Node* lower = Append();
    if (!lower) return false;
    *grew = true;
    scratch.resize(static_cast<size_t>(m + 1) * size);
    char* run = scratch.data();
    std::memcpy(run, node->page.item(0), static_cast<size_t>(pos) * size);
    std::memcpy(run + static_cast<size_t>(pos) * size, item.data(), size);
    std::memcpy(run + static_cast<size_t>(pos + 1) * size, node->page.item(pos),
                static_cast<size_t>(m - pos) * size);
    // With m = 4, the 5 items split into 2 for the new page, 1 going up and 2 staying.
    const int moved = (m + 1) / 2;
    const char* up = run + static_cast<size_t>(moved) * size;
    lower->page.Assign(run, moved, ItemChild(up));
    // The upper part stays at the old offset, so the parent's link to this page remains correct
    // and only the new lower page needs an item there.
    node->page.Assign(up + size, m - moved, node->page.rightmost());
    node->dirty = true;
    item.assign(up, size);
    SetItemChild(item.data(), lower->offset);
    if (level == 0) {
      Node* top = Append();
      if (!top) return false;
      // The new root has one item, whose child is the lower page, and the old root as its
      // rightmost child.
      top->page.Assign(item.data(), 1, node->offset);
      root = top->offset;
      return true;
    }
    --level;
    // The item going up belongs right before the slot the descent took, since the new page holds
    // the smaller items.
    pos = path[level].slot;
  }
}

bool NtxIndex::Impl::Insert(std::string_view key, uint32_t recno) {
  if (!fd.is_open()) return (errno = EBADF, false);
  std::vector<Step> path;
  uint32_t offset = root;
  for (;;) {
    if (path.size() >= kMaxDepth) return (errno = EIO, false);
    Node* node = Fetch(offset);
    if (!node) return false;
    // Going after all equal keys keeps them in record order as long as records arrive in ascending
    // order.
    const int pos = CountNotAfter(node->page, key);
    path.push_back({offset, pos});
    if (node->page.is_leaf()) break;
    offset = node->page.child(pos);
  }
  // Room for a split at every level and a new root, checked before any
  // page changes.
  if (uint64_t{end} + (path.size() + 1) * kNtxPageSize > uint64_t{kLastOffset} + kNtxPageSize) {
    return (errno = EFBIG, false);
  }
  std::string item(static_cast<size_t>(item_size()), '\0');
  MakeItem(item.data(), 0, recno, key);
  bool grew = false;
  const bool ok = InsertAt(path, path.size() - 1, path.back().slot, std::move(item), &grew);
  // The header is marked even when the insertion then fails, since pages may already have been
  // added. The counter has 16 bits and goes from 65535 back to 0.
  if (grew) {
    ++version;
    header_changed = true;
  }
  if (!ok) return false;
  // The cursor on the new entry. When it is not where the descent by record
  // number leads, an equal key with a larger record number lies before it.
  if (!(LowerBound(key, recno, true) && OnEntry(key, recno))) {
    // For example, adding (K, 5) after (K, 9) makes the descent stop at (K, 9). From then on, Seek
    // scans the equal keys when its first descent misses.
    records_in_order = false;
    Seek(key, recno);
  }
  return true;
}

bool NtxIndex::Impl::RebalanceRightEdge() {
  uint32_t offset = root;
  for (size_t depth = 0; depth < kMaxDepth; ++depth) {
    Node* parent = Fetch(offset);
    if (!parent) return false;
    if (parent->page.is_leaf()) return true;
    const int n = parent->page.count();
    Node* r = Fetch(parent->page.rightmost());
    if (!r) return false;
    // If the left page has 4 items and the right one none, keep is 2: two items stay, one becomes
    // the separator and two move right. Working from the root down means each parent is settled
    // before its rightmost child is looked at.
    if (n >= 1 && r->page.count() < shape.half()) {
      Node* f = Fetch(parent->page.child(n - 1));
      if (!f) return false;
      Share(parent, n - 1, f, r, (f->page.count() + r->page.count() + 1) / 2);
    }
    offset = r->offset;
  }
  errno = EIO;
  return false;
}
bool NtxIndex::First() {
  const bool found = impl_->First();
  impl_->Trim();
  return found;
}

bool NtxIndex::Last() {
  const bool found = impl_->Last();
  impl_->Trim();
  return found;
}

bool NtxIndex::Next() {
  const bool found = impl_->Next();
  impl_->Trim();
  return found;
}

bool NtxIndex::Prev() {
  const bool found = impl_->Prev();
  impl_->Trim();
  return found;
}

bool NtxIndex::Seek(std::string_view key, uint32_t recno) {
  // Padding with 0 bytes sorts a short key before its longer forms, so seeking AB with record 0
  // lands on the first key that starts with AB, if there is one.
  const bool found = impl_->Seek(FitKey(key, key_size()), recno);
  impl_->Trim();
  return found;
}

bool NtxIndex::Valid() const { return impl_->valid; }
uint32_t NtxIndex::Recno() const { return impl_->valid ? impl_->current_recno : 0; }
std::string NtxIndex::Key() const { return impl_->valid ? impl_->current_key : std::string(); }

bool NtxIndex::Insert(std::string_view key, uint32_t recno) {
  if (!impl_->Insert(FitKey(key, key_size()), recno)) {
    // Trim may write pages and so overwrite errno, which must still tell why the insertion failed.
    const int code = errno;
    impl_->Trim();
    errno = code;
    return false;
  }
  // False here means that the entry is in the tree in memory, but a changed page due to leave the
  // cache could not be written.
  return impl_->Trim();
}

}  // namespace refyears
