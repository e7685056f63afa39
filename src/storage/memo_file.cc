#include "storage/memo_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/coding.h"

namespace refyears {
namespace {

constexpr size_t kFlushBytes = 1 << 20;
constexpr size_t kReadAheadBytes = 1 << 20;
constexpr char kMark[] = "Harbour";

}  // namespace

std::unique_ptr<MemoFile> MemoFile::Create(const std::string& path) {
  auto file = LockedFile::Open(path, /*create=*/true);
  if (!file) return nullptr;
  file->Empty();
  auto memo = std::unique_ptr<MemoFile>(new MemoFile(std::move(file)));
  memo->WriteHeader();
  memo->pending_offset_ = kBlockSize;
  return memo;
}

std::unique_ptr<MemoFile> MemoFile::Open(const std::string& path) {
  auto file = LockedFile::Open(path, /*create=*/false);
  if (!file) return nullptr;
  char header[8] = {};
  file->ReadAt(0, header, sizeof header);
  auto memo = std::unique_ptr<MemoFile>(new MemoFile(std::move(file)));
  memo->next_free_ = GetU32(header);
  if (memo->next_free_ == 0) memo->next_free_ = 1;
  memo->pending_offset_ = static_cast<uint64_t>(memo->next_free_) * kBlockSize;
  return memo;
}

MemoFile::~MemoFile() {
  try {
    Close();
  } catch (...) {
    // A failure while the run is already ending has been reported once.
  }
}

uint32_t MemoFile::Write(std::string_view text) {
  cache_.clear();  // what was read ahead may no longer be what the file holds
  const uint32_t block = next_free_;
  const uint64_t start = static_cast<uint64_t>(block) * kBlockSize;
  // The bytes between the end of the previous memo and this block read as 0.
  const uint64_t end = pending_offset_ + pending_.size();
  // Room for a whole flush at once: growing the buffer by doubling would
  // copy it and touch twice the memory.
  if (pending_.empty()) pending_.reserve(kFlushBytes + kBlockSize);
  if (start > end) pending_.append(start - end, '\0');
  pending_.append(text);
  pending_.append("\x1A\x1A", 2);
  next_free_ = block + static_cast<uint32_t>((text.size() + 2 + kBlockSize - 1) / kBlockSize);
  changed_ = true;
  if (pending_.size() >= kFlushBytes) Flush();
  return block;
}

std::string MemoFile::Read(uint32_t block) {
  Flush();
  // Memo texts are mostly read in block order, one after the other: a large
  // read-ahead serves many of them with one system call.
  uint64_t offset = static_cast<uint64_t>(block) * kBlockSize;
  std::string text;
  for (;;) {
    if (offset < cache_offset_ || offset >= cache_offset_ + cache_.size()) {
      // No more than the file holds: the buffer is filled before the read,
      // and a small memo file then costs no megabyte of zeros.
      const uint64_t length = file_->Size();
      cache_.resize(offset < length ? std::min<uint64_t>(kReadAheadBytes, length - offset) : 0);
      cache_.resize(file_->ReadAt(offset, cache_.data(), cache_.size()));
      cache_offset_ = offset;
      if (cache_.empty()) return text;
    }
    const size_t at = static_cast<size_t>(offset - cache_offset_);
    const char* begin = cache_.data() + at;
    const size_t available = cache_.size() - at;
    const void* end = std::memchr(begin, 0x1A, available);
    if (end != nullptr) {
      text.append(begin, static_cast<const char*>(end) - begin);
      return text;
    }
    text.append(begin, available);
    if (cache_.size() < kReadAheadBytes) return text;  // the file ends without a mark
    offset += available;
  }
}

void MemoFile::Flush() {
  if (!file_ || pending_.empty()) return;
  file_->WriteAt(pending_offset_, pending_.data(), pending_.size());
  pending_offset_ += pending_.size();
  pending_.clear();
}

void MemoFile::WriteHeader() {
  char header[kBlockSize] = {};
  PutU32(header, next_free_);
  PutU32(header + 4, kBlockSize);
  std::memcpy(header + 8, kMark, sizeof kMark);
  file_->WriteAt(0, header, sizeof header);
}

void MemoFile::Close() {
  if (!file_) return;
  Flush();
  if (changed_) {
    char header[8];
    PutU32(header, next_free_);
    PutU32(header + 4, kBlockSize);
    file_->WriteAt(0, header, sizeof header);
  }
  file_.reset();
}

}  // namespace refyears
