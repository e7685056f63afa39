#include <cerrno>
#include <cstring>

#include "storage/ntx.h"
#include "storage/ntx_impl.h"

namespace refyears {
namespace {

constexpr size_t kBuildBuffer = 256 * 1024;  // the builder's sequential write buffer

using ntx_internal::FitKey;
using ntx_internal::kLastOffset;
using ntx_internal::MakeItem;
using ntx_internal::WriteAll;

// Creates or empties the file and holds it with the same exclusive locks as
// the tables, so that another program holding it makes the creation fail
// instead of sharing the file. The file is emptied only once the locks are
// held. Not open, errno set, on failure.
FileDescriptor CreateLocked(const std::string& path) {
  FileDescriptor fd = OpenLocked(path, /*create=*/true, 0644);
  if (fd.is_open()) {
    if (const int failure = EmptyFile(fd, path, /*locked=*/true); failure != 0) {
      fd.reset();
      errno = failure;
    }
  }
  return fd;
}

}  // namespace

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
    im.use_order.clear();
    im.recent = nullptr;
    index->Close();
    errno = code;
    return nullptr;
  }
  return index;
}

}  // namespace refyears
