#include "storage/ntx.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

#include "base/file.h"
#include "storage/coding.h"
#include "storage/ntx_page.h"

namespace refyears {
namespace {

// Header page (offset 0):
//   OFFSET SIZE DESCRIPTION
//        0    2 signature 0x0006
//        2    2 version counter
//        4    4 root page
//        8    4 first free page (0)
//       12    2 item size
//       14    2 key size
//       16    2 key decimals
//       18    2 maximum items per page
//       20    2 half page
//       22  256 key expression, 0-padded
//      278  746 flags, condition, tag name: all 0 here
constexpr uint16_t kSignature = 0x0006;
constexpr int kVersionAt = 2;
constexpr int kRootAt = 4;
constexpr int kFreeAt = 8;
constexpr int kItemSizeAt = 12;
constexpr int kKeySizeAt = 14;
constexpr int kDecimalsAt = 16;
constexpr int kMaxItemsAt = 18;
constexpr int kHalfAt = 20;
constexpr int kExpressionAt = 22;
constexpr size_t kExpressionSize = 256;
// The part of the header that an insertion rewrites: signature, version,
// root and free page.
constexpr size_t kHeaderHeadSize = 12;

constexpr size_t kCachePages = 256;            // pages an open index keeps in memory
constexpr size_t kBuildBuffer = 256 * 1024;    // the builder's sequential write buffer
constexpr size_t kMaxDepth = 64;               // deeper means a damaged file
constexpr uint32_t kLastOffset = 0xFFFFFC00u;  // the last page offset a u32 can name

// A page transfer: all of it or false with errno (EIO for a page beyond the
// end of the file).
bool WriteAll(const FileDescriptor& fd, uint64_t offset, const char* data, size_t n) {
  const Transfer written = WriteFullAt(fd.get(), offset, data, n);
  errno = written.error;
  return written.error == 0;
}

bool ReadAll(const FileDescriptor& fd, uint64_t offset, char* data, size_t n) {
  const Transfer read = ReadFullAt(fd.get(), offset, data, n);
  errno = read.error != 0 ? read.error : read.done < n ? EIO : 0;
  return read.done == n;
}

// Creates or empties the file and holds it with the same exclusive locks as
// the tables, so that another program holding it makes the creation fail
// instead of sharing the file. The file is emptied only once the locks are
// held. Not open, errno set, on failure.
FileDescriptor CreateLocked(const std::string& path) {
  FileDescriptor fd = OpenLocked(path, /*create=*/true, 0644);
  if (fd.is_open()) {
    if (const int failure = TruncateFile(fd.get(), 0); failure != 0) {
      fd.reset();
      errno = failure;
    }
  }
  return fd;
}

// The key cut or padded with 0 bytes to the key size.
std::string FitKey(std::string_view key, int key_size) {
  std::string fitted(key.substr(0, static_cast<size_t>(key_size)));
  fitted.resize(static_cast<size_t>(key_size), '\0');
  return fitted;
}

// Items as raw bytes: child, record number, key.
void MakeItem(char* out, uint32_t child, uint32_t recno, std::string_view key) {
  PutU32(out, child);
  PutU32(out + 4, recno);
  std::memcpy(out + kNtxItemHeader, key.data(), key.size());
}

}  // namespace

// ---------------------------------------------------------------------------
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

  std::vector<Step> cursor;
  bool valid = false;
  uint32_t current_recno = 0;
  std::string current_key;

  std::vector<char> scratch;  // the items of pages being shared or split

  int item_size() const { return shape.item_size(); }

  void EncodeHeader(char* out) const {
    std::memset(out, 0, kNtxPageSize);
    PutU16(out, kSignature);
    PutU16(out + kVersionAt, version);
    PutU32(out + kRootAt, root);
    PutU32(out + kFreeAt, 0);
    PutU16(out + kItemSizeAt, static_cast<uint16_t>(shape.item_size()));
    PutU16(out + kKeySizeAt, static_cast<uint16_t>(shape.key_size));
    PutU16(out + kDecimalsAt, static_cast<uint16_t>(decimals));
    PutU16(out + kMaxItemsAt, static_cast<uint16_t>(shape.max_items));
    PutU16(out + kHalfAt, static_cast<uint16_t>(shape.half()));
    // At most 255 bytes, so that the text always ends with a 0 byte.
    std::memcpy(out + kExpressionAt, expression.data(),
                std::min(expression.size(), kExpressionSize - 1));
  }

  // The page at `offset`, read when it is not in memory. nullptr (errno set)
  // when the offset names no page of the file or the page cannot be read.
  Node* Fetch(uint32_t offset) {
    auto found = cache.find(offset);
    if (found != cache.end()) {
      Node* node = found->second.get();
      use_order.splice(use_order.begin(), use_order, node->use);
      return node;
    }
    if (offset < kNtxPageSize || offset % kNtxPageSize != 0 || offset >= end) {
      errno = EIO;
      return nullptr;
    }
    char bytes[kNtxPageSize];
    if (!ReadAll(fd, offset, bytes, sizeof bytes)) return nullptr;
    auto node = std::make_unique<Node>(shape);
    if (!node->page.Decode(bytes)) {
      errno = EIO;
      return nullptr;
    }
    return Keep(offset, std::move(node));
  }

  Node* Keep(uint32_t offset, std::unique_ptr<Node> node) {
    node->offset = offset;
    use_order.push_front(offset);
    node->use = use_order.begin();
    Node* kept = node.get();
    cache.emplace(offset, std::move(node));
    return kept;
  }

  // A new empty page at the end of the file. nullptr (errno EFBIG) when the
  // file cannot grow further.
  Node* Append() {
    if (end > kLastOffset) {
      errno = EFBIG;
      return nullptr;
    }
    const uint32_t offset = end;
    end += kNtxPageSize;
    Node* node = Keep(offset, std::make_unique<Node>(shape));
    node->dirty = true;
    return node;
  }

  bool WriteBack(Node* node) {
    char bytes[kNtxPageSize];
    node->page.Encode(bytes);
    if (!WriteAll(fd, node->offset, bytes, sizeof bytes)) return false;
    node->dirty = false;
    return true;
  }

  // Drops the least recently used pages beyond the cache's size, writing the
  // changed ones. A page that cannot be written stays in memory, to be tried
  // again; false (errno set) then. Pages are only dropped between operations,
  // so that an operation's pointers to pages stay valid.
  bool Trim() {
    while (cache.size() > kCachePages) {
      const uint32_t offset = use_order.back();
      Node* node = cache[offset].get();
      if (node->dirty && !WriteBack(node)) return false;
      use_order.pop_back();
      cache.erase(offset);
    }
    return true;
  }

  // Writes every changed page, in file order, and the changed header bytes.
  bool Flush() {
    std::vector<Node*> dirty;
    for (auto& entry : cache) {
      if (entry.second->dirty) dirty.push_back(entry.second.get());
    }
    std::sort(dirty.begin(), dirty.end(),
              [](const Node* a, const Node* b) { return a->offset < b->offset; });
    bool ok = true;
    int code = 0;
    for (Node* node : dirty) {
      if (!WriteBack(node) && ok) {
        ok = false;
        code = errno;
      }
    }
    if (header_changed) {
      char header[kNtxPageSize];
      EncodeHeader(header);
      if (WriteAll(fd, 0, header, kHeaderHeadSize)) {
        header_changed = false;
      } else if (ok) {
        ok = false;
        code = errno;
      }
    }
    if (!ok) errno = code;
    return ok;
  }

  // --- Key comparisons within a page (keys as unsigned bytes) -------------

  static int CompareKeys(std::string_view a, std::string_view b) {
    return std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  }

  // The number of items whose key is <= key: an entry with that key goes after them.
  static int CountNotAfter(const NtxPage& page, std::string_view key) {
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

  // The number of items before the entry (key, recno): smaller keys, and
  // equal keys with smaller record numbers.
  static int CountBefore(const NtxPage& page, std::string_view key, uint32_t recno) {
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

  // The number of items whose key is < key.
  static int CountBeforeKey(const NtxPage& page, std::string_view key) {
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

  // --- The cursor ----------------------------------------------------------

  void Load(const Node* node, int slot) {
    valid = true;
    current_recno = node->page.recno(slot);
    current_key = std::string(node->page.key(slot));
  }

  void Invalidate() {
    valid = false;
    cursor.clear();
    current_recno = 0;
    current_key.clear();
  }

  bool DescendLeftmost(uint32_t offset) {
    for (;;) {
      if (cursor.size() >= kMaxDepth) return (errno = EIO, false);
      Node* node = Fetch(offset);
      if (!node) return false;
      cursor.push_back({offset, 0});
      if (node->page.is_leaf()) return true;
      offset = node->page.child(0);
    }
  }

  bool DescendRightmost(uint32_t offset) {
    for (;;) {
      if (cursor.size() >= kMaxDepth) return (errno = EIO, false);
      Node* node = Fetch(offset);
      if (!node) return false;
      if (node->page.is_leaf()) {
        cursor.push_back({offset, node->page.count() - 1});
        return true;
      }
      cursor.push_back({offset, node->page.count()});
      offset = node->page.rightmost();
    }
  }

  // From a place that may lie past the items of its page, up to the next item.
  bool SettleForward() {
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

  // From a place that may lie before the items of its page, up to the item before.
  bool SettleBackward() {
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

  bool First() {
    Invalidate();
    if (fd.is_open() && DescendLeftmost(root) && SettleForward()) return true;
    Invalidate();
    return false;
  }

  bool Last() {
    Invalidate();
    if (fd.is_open() && DescendRightmost(root) && SettleBackward()) return true;
    Invalidate();
    return false;
  }

  bool Next() {
    if (!valid) return false;
    Node* node = Fetch(cursor.back().page);
    bool ok = node != nullptr;
    if (ok) {
      const int child_slot = ++cursor.back().slot;
      if (!node->page.is_leaf()) ok = DescendLeftmost(node->page.child(child_slot));
    }
    if (ok && SettleForward()) return true;
    Invalidate();
    return false;
  }

  bool Prev() {
    if (!valid) return Last();
    const std::vector<Step> saved = cursor;
    Node* node = Fetch(cursor.back().page);
    bool ok = node != nullptr;
    if (ok) {
      if (node->page.is_leaf()) {
        --cursor.back().slot;
      } else {
        ok = DescendRightmost(node->page.child(cursor.back().slot));
      }
    }
    if (ok && SettleBackward()) return true;
    cursor = saved;  // before the first: stays there
    valid = true;
    return false;
  }

  // The cursor on the first entry at or after (key, recno), or none.
  bool LowerBound(std::string_view key, uint32_t recno, bool by_recno) {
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

  bool OnEntry(std::string_view key, uint32_t recno) const {
    return valid && current_recno == recno && current_key == key;
  }

  bool Seek(std::string_view key, uint32_t recno) {
    // While equal keys are in record order, the entry lies where the
    // descent by key and record number leads.
    if (LowerBound(key, recno, true) && OnEntry(key, recno)) return true;
    // Otherwise it may be anywhere among the entries with that key.
    if (!records_in_order && LowerBound(key, 0, false)) {
      while (valid && current_key == key) {
        if (current_recno == recno) return true;
        Next();
      }
    }
    LowerBound(key, recno, true);
    return false;
  }

  // --- Changes ---------------------------------------------------------------

  // Shares the items of the neighbours F and R, the children of parent P's
  // item `separator` and of the slot after it: F keeps its first `keep` items
  // of the run F's items, the separator, R's items; the next item becomes the
  // separator, and R gets the rest. The separator's child stays F; the child
  // of the item going up becomes F's rightmost child, and the separator coming
  // down takes F's old rightmost child.
  void Share(Node* parent, int separator, Node* f, Node* r, int keep) {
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
    parent->page.set_child(separator, f->offset);
    r->page.Assign(up + size, total - keep - 1, r_rightmost);
    f->dirty = r->dirty = parent->dirty = true;
  }

  // Puts `item` at position pos of the page at path[level], sharing with a
  // neighbour or splitting when the page is full. Sets *grew when pages were
  // added. False (errno set) when a page cannot be read.
  bool InsertAt(const std::vector<Step>& path, size_t level, int pos, std::string item,
                bool* grew) {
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
        if (f && f->page.count() + r->page.count() <= 2 * (m - 1)) {
          const int keep = (f->page.count() + r->page.count() + 1) / 2;
          Share(parent, separator, f, r, keep);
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
      const int moved = (m + 1) / 2;
      const char* up = run + static_cast<size_t>(moved) * size;
      lower->page.Assign(run, moved, ItemChild(up));
      node->page.Assign(up + size, m - moved, node->page.rightmost());
      node->dirty = true;
      item.assign(up, size);
      SetItemChild(item.data(), lower->offset);
      if (level == 0) {
        Node* top = Append();
        if (!top) return false;
        top->page.Assign(item.data(), 1, node->offset);
        root = top->offset;
        return true;
      }
      --level;
      pos = path[level].slot;
    }
  }

  bool Insert(std::string_view key, uint32_t recno) {
    if (!fd.is_open()) return (errno = EBADF, false);
    std::vector<Step> path;
    uint32_t offset = root;
    for (;;) {
      if (path.size() >= kMaxDepth) return (errno = EIO, false);
      Node* node = Fetch(offset);
      if (!node) return false;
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
    if (grew) {
      ++version;
      header_changed = true;
    }
    if (!ok) return false;
    // The cursor on the new entry. When it is not where the descent by record
    // number leads, an equal key with a larger record number lies before it.
    if (!(LowerBound(key, recno, true) && OnEntry(key, recno))) {
      records_in_order = false;
      Seek(key, recno);
    }
    return true;
  }

  // The right edge of a tree built bottom up: each page on the rightmost
  // path that holds fewer than half items gets items from its left neighbour.
  bool RebalanceRightEdge() {
    uint32_t offset = root;
    for (size_t depth = 0; depth < kMaxDepth; ++depth) {
      Node* parent = Fetch(offset);
      if (!parent) return false;
      if (parent->page.is_leaf()) return true;
      const int n = parent->page.count();
      Node* r = Fetch(parent->page.rightmost());
      if (!r) return false;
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
};

NtxIndex::NtxIndex() : impl_(std::make_unique<Impl>()) {}

NtxIndex::~NtxIndex() {
  const int saved = errno;
  Close();
  errno = saved;
}

bool NtxIndex::Close() {
  Impl& im = *impl_;
  if (!im.fd.is_open()) return true;
  bool ok = im.Flush();
  int code = errno;
  if (const int failure = im.fd.Close(); failure != 0 && ok) {
    ok = false;
    code = failure;
  }
  im.cache.clear();
  im.use_order.clear();
  im.Invalidate();
  if (!ok) errno = code;
  return ok;
}

int NtxIndex::key_size() const { return impl_->shape.key_size; }
const std::string& NtxIndex::path() const { return impl_->path; }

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
  const bool found = impl_->Seek(FitKey(key, key_size()), recno);
  impl_->Trim();
  return found;
}

bool NtxIndex::Valid() const { return impl_->valid; }
uint32_t NtxIndex::Recno() const { return impl_->valid ? impl_->current_recno : 0; }
std::string NtxIndex::Key() const { return impl_->valid ? impl_->current_key : std::string(); }

bool NtxIndex::Insert(std::string_view key, uint32_t recno) {
  if (!impl_->Insert(FitKey(key, key_size()), recno)) {
    const int code = errno;
    impl_->Trim();
    errno = code;
    return false;
  }
  return impl_->Trim();
}

// ---------------------------------------------------------------------------
// The builder: one open page per level, full pages written as they fill.

struct NtxIndex::Builder::State {
  FileDescriptor fd;
  std::string path;
  std::string expression;
  NtxShape shape;
  int decimals = 0;
  int error = 0;  // the first write error

  std::vector<char> out;  // pages not yet written, from file position out_at
  size_t out_used = 0;
  uint64_t out_at = 0;
  uint32_t next_offset = 0;  // the offset the next page written gets

  std::vector<NtxPage> levels;  // the open page of each level, leaves first
  std::string item;
  std::string previous_key;  // of the last entry added
  uint32_t previous_recno = 0;
  bool records_in_order = true;

  ~State() { Reset(); }

  void Reset() {
    fd.reset();
    error = 0;
    levels.clear();
    out_used = 0;
    out_at = 0;
    previous_key.clear();
    previous_recno = 0;
    records_in_order = true;
  }

  void FlushOut() {
    if (out_used == 0) return;
    if (error == 0 && !WriteAll(fd, out_at, out.data(), out_used)) error = errno;
    out_at += out_used;
    out_used = 0;
  }

  // Writes the page at the next offset and returns that offset.
  uint32_t WritePage(const NtxPage& page) {
    if (next_offset > kLastOffset) {
      if (error == 0) error = EFBIG;
      return 0;
    }
    if (out_used + kNtxPageSize > out.size()) FlushOut();
    page.Encode(out.data() + out_used);
    out_used += kNtxPageSize;
    const uint32_t offset = next_offset;
    next_offset += kNtxPageSize;
    return offset;
  }

  // Appends the item in `item` at level j with the given child; a full page
  // takes the child as its rightmost, is written, and sends the item up.
  void AddAt(size_t j, uint32_t child) {
    for (;;) {
      if (j == levels.size()) levels.emplace_back(shape);
      NtxPage& page = levels[j];
      if (page.count() < shape.max_items) {
        SetItemChild(item.data(), child);
        page.InsertItem(page.count(), item.data());
        return;
      }
      page.set_rightmost(child);
      child = WritePage(page);
      page.Clear();
      ++j;
    }
  }
};

NtxIndex::Builder::Builder() : state_(std::make_unique<State>()) {}
NtxIndex::Builder::~Builder() = default;

bool NtxIndex::Builder::Start(const std::string& path, const std::string& expression, int key_size,
                              int decimals) {
  State& st = *state_;
  st.Reset();
  const int m = NtxItemsPerPage(key_size);
  if (m < 2 || decimals < 0 || decimals >= key_size) {
    errno = EINVAL;
    return false;
  }
  st.fd = CreateLocked(path);
  if (!st.fd.is_open()) return false;
  st.path = path;
  st.expression = expression;
  st.shape = NtxShape{key_size, m};
  st.decimals = decimals;
  st.item.assign(static_cast<size_t>(st.shape.item_size()), '\0');
  st.out.assign(kBuildBuffer, '\0');
  // The header page comes first; it is written when the root is known.
  st.out_used = kNtxPageSize;
  st.next_offset = kNtxPageSize;
  return true;
}

void NtxIndex::Builder::Add(std::string_view key, uint32_t recno) {
  State& st = *state_;
  if (!st.fd.is_open() || st.error != 0) return;
  std::string fitted = FitKey(key, st.shape.key_size);
  if (fitted == st.previous_key && recno < st.previous_recno) st.records_in_order = false;
  MakeItem(st.item.data(), 0, recno, fitted);
  st.AddAt(0, 0);
  st.previous_key = std::move(fitted);
  st.previous_recno = recno;
}

std::unique_ptr<NtxIndex> NtxIndex::Builder::Finish() {
  State& st = *state_;
  if (!st.fd.is_open()) {
    errno = EBADF;
    return nullptr;
  }
  // The open pages from the leaves up, each the rightmost child of the next.
  if (st.levels.empty()) st.levels.emplace_back(st.shape);
  st.levels[0].set_rightmost(0);
  uint32_t root = 0;
  for (size_t j = 0; j < st.levels.size(); ++j) {
    const uint32_t offset = st.WritePage(st.levels[j]);
    if (j + 1 < st.levels.size()) {
      st.levels[j + 1].set_rightmost(offset);
    } else {
      root = offset;
    }
  }
  st.FlushOut();
  st.levels.clear();
  if (st.error != 0) {
    const int code = st.error;
    st.Reset();
    errno = code;
    return nullptr;
  }

  std::unique_ptr<NtxIndex> index(new NtxIndex());
  Impl& im = *index->impl_;
  im.fd = std::move(st.fd);
  im.path = st.path;
  im.expression = st.expression;
  im.shape = st.shape;
  im.decimals = st.decimals;
  im.root = root;
  im.version = 1;
  im.end = st.next_offset;
  im.records_in_order = st.records_in_order;

  char header[kNtxPageSize];
  im.EncodeHeader(header);
  bool ok = im.RebalanceRightEdge() && im.Flush() && WriteAll(im.fd, 0, header, sizeof header);
  if (!ok) {
    const int code = errno;
    im.cache.clear();  // nothing more to write
    index->Close();
    errno = code;
    return nullptr;
  }
  return index;
}

}  // namespace refyears
