/*
 * Opens a locked file and moves bytes at given offsets, raising an engine error on failure. Reads
 * and writes go through MoveAll, which counts the bytes moved across retries; Empty and Truncate
 * repeat the whole operation instead.
 */
#include "storage/locked_file.h"

#include <cerrno>

#include "base/error.h"

namespace refyears {

std::unique_ptr<LockedFile> LockedFile::Open(const std::string& path, bool create) {
  FileDescriptor fd = OpenLocked(path, create, 0644);
  if (!fd.is_open()) return nullptr;
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<LockedFile>(new LockedFile(path, std::move(fd)));
}

namespace {

// Moves n bytes by `step(done)`, which transfers from byte `done` on, and asks
// to retry at each failure; returns the bytes moved.
template <typename Step, typename Failure>
size_t MoveAll(size_t n, Step step, Failure failure) {
  // Kept outside the retried step, so a retry goes on where the last one stopped: if 60 of 100
  // bytes moved before a failure, the next step starts at 60.
  size_t done = 0;
  RetryWhileAsked(
      [&] {
        const Transfer moved = step(done);
        done += moved.done;
        // An error is dropped once all n bytes have moved; a short read without an error counts as
        // success.
        return done < n ? moved.error : 0;
      },
      failure);
  return done;
}

}  // namespace

size_t LockedFile::ReadAt(uint64_t offset, char* data, size_t n) {
  return MoveAll(
      n, [&](size_t done) { return ReadFullAt(fd_.get(), offset + done, data + done, n - done); },
      [&](int code) { return ReadError(path_, subcode::kRead, code); });
}

void LockedFile::WriteAt(uint64_t offset, const char* data, size_t n) {
  MoveAll(
      n, [&](size_t done) { return WriteFullAt(fd_.get(), offset + done, data + done, n - done); },
      [&](int code) { return WriteError(path_, subcode::kWrite, code); });
}

void LockedFile::Empty() {
  RetryWhileAsked([&] { return EmptyFile(fd_, path_, /*locked=*/true); },
                  [&](int code) { return WriteError(path_, subcode::kWrite, code); });
}

void LockedFile::Truncate(uint64_t size) {
  RetryWhileAsked([&] { return TruncateFile(fd_.get(), size); },
                  [&](int code) { return WriteError(path_, subcode::kWrite, code); });
}

uint64_t LockedFile::Size() const { return FileLength(fd_.get()); }

}  // namespace refyears
