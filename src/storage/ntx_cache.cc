/*
 * Keeps an open index's pages in memory over its file and builds the bytes of its header, keys and
 * items. Pages are found by file offset through Fetch, enter the cache through Keep, whether read
 * or newly appended, and leave it through Trim, which writes a changed page before dropping it.
 * The map owns the nodes, while the use order and the recent pointer only refer to them, so the
 * three must change together. Close flushes what is still changed before it gives up the
 * descriptor.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/coding.h"
#include "storage/ntx.h"
#include "storage/ntx_impl.h"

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

constexpr size_t kCachePages = 256;  // pages an open index keeps in memory

using ntx_internal::kLastOffset;
using ntx_internal::ReadAll;
using ntx_internal::WriteAll;

}  // namespace

namespace ntx_internal {

bool WriteAll(const FileDescriptor& fd, uint64_t offset, const char* data, size_t n) {
  const Transfer written = WriteFullAt(fd.get(), offset, data, n);
  // This sets errno to 0 after a successful write, so a caller that goes on writing after a
  // failure must save the code first.
  errno = written.error;
  return written.error == 0;
}

bool ReadAll(const FileDescriptor& fd, uint64_t offset, char* data, size_t n) {
  const Transfer read = ReadFullAt(fd.get(), offset, data, n);
  // A read that stops early without an error of its own has met the end of the file, and is
  // reported as EIO.
  errno = read.error != 0 ? read.error : read.done < n ? EIO : 0;
  return read.done == n;
}

std::string FitKey(std::string_view key, int key_size) {
  std::string fitted(key.substr(0, static_cast<size_t>(key_size)));
  fitted.resize(static_cast<size_t>(key_size), '\0');
  return fitted;
}

// The buffer must have room for the item header and the whole key; no padding is added here, so
// the key has to come from FitKey first.
void MakeItem(char* out, uint32_t child, uint32_t recno, std::string_view key) {
  PutU32(out, child);
  PutU32(out + 4, recno);
  std::memcpy(out + kNtxItemHeader, key.data(), key.size());
}

}  // namespace ntx_internal

void NtxIndex::Impl::EncodeHeader(char* out) const {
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

NtxIndex::Impl::Node* NtxIndex::Impl::Fetch(uint32_t offset) {
  if (recent != nullptr && recent->offset == offset) return recent;
  auto found = cache.find(offset);
  if (found != cache.end()) {
    Node* node = found->second.get();
    // Splicing moves the list element without invalidating iterators, so node->use stays correct.
    use_order.splice(use_order.begin(), use_order, node->use);
    recent = node;
    return node;
  }
  // Child offsets come from the file, so they are checked before use: with 1024-byte pages, 0 is
  // the header and 1536 lies inside a page, and both are refused.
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

// The offset must not be in the cache yet. Otherwise emplace would keep the old node, the new one
// would be destroyed, and recent would point to freed memory.
NtxIndex::Impl::Node* NtxIndex::Impl::Keep(uint32_t offset, std::unique_ptr<Node> node) {
  node->offset = offset;
  use_order.push_front(offset);
  node->use = use_order.begin();
  Node* kept = node.get();
  cache.emplace(offset, std::move(node));
  recent = kept;
  return kept;
}

NtxIndex::Impl::Node* NtxIndex::Impl::Append() {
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

bool NtxIndex::Impl::WriteBack(Node* node) {
  char bytes[kNtxPageSize];
  node->page.Encode(bytes);
  if (!WriteAll(fd, node->offset, bytes, sizeof bytes)) return false;
  node->dirty = false;
  return true;
}

bool NtxIndex::Impl::Trim() {
  while (cache.size() > kCachePages) {
    const uint32_t offset = use_order.back();
    Node* node = cache[offset].get();
    // The write comes before either container changes, so a failure leaves the page both cached
    // and in the use order. The recent page is at the front of that order and is never the one
    // dropped here.
    if (node->dirty && !WriteBack(node)) return false;
    use_order.pop_back();
    cache.erase(offset);
  }
  return true;
}

bool NtxIndex::Impl::Flush() {
  std::vector<Node*> dirty;
  for (auto& entry : cache) {
    if (entry.second->dirty) dirty.push_back(entry.second.get());
  }
  std::sort(dirty.begin(), dirty.end(),
            [](const Node* a, const Node* b) { return a->offset < b->offset; });
  bool ok = true;
  // The first failure's code is kept because the loop goes on, and a later successful write would
  // set errno back to 0.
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
    // Only the first 12 bytes go out, since the sizes and the expression after them do not change
    // with insertions.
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
NtxIndex::NtxIndex() : impl_(std::make_unique<Impl>()) {}

NtxIndex::~NtxIndex() {
  // Closing may change errno, and a caller that destroys an index on an error path still needs the
  // earlier value.
  const int saved = errno;
  Close();
  errno = saved;
}

bool NtxIndex::Close() {
  Impl& im = *impl_;
  // A second Close, such as the destructor's after an explicit one, finds the descriptor closed
  // and succeeds.
  if (!im.fd.is_open()) return true;
  bool ok = im.Flush();
  int code = errno;
  if (const int failure = im.fd.Close(); failure != 0 && ok) {
    ok = false;
    code = failure;
  }
  im.cache.clear();
  im.use_order.clear();
  im.recent = nullptr;
  im.Invalidate();
  if (!ok) errno = code;
  return ok;
}

int NtxIndex::key_size() const { return impl_->shape.key_size; }
const std::string& NtxIndex::path() const { return impl_->path; }

}  // namespace refyears
