/*
 * Reads an input line by line through one block buffer, and writes each output to a temporary file
 * that gets its final name only once the whole set is complete. Written bytes gather in a buffer
 * that is swapped with the block of a second thread; the block's flag and the first write error
 * pass between the two under a mutex. CommitTogether finishes all files, then renames or links
 * them one by one, and undoes this when one fails. The names of temporary files stand in a table
 * that the signal handler reads, once RemoveTemporariesOnSignals has installed it.
 */
#include "convert/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace refyears::convert {

namespace {

constexpr size_t kBlockSize = 1 << 20;
// SignalsHeld blocks this list and RemoveTemporariesOnSignals handles it, so a signal added here
// gets both.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

std::string Cause(int error) { return std::strerror(error); }
std::string Cause() { return Cause(errno); }

// The names of the temporary files that exist now, for the signal handler:
// it may read only what is lock-free, so they are kept as plain pointers.
constexpr int kTemporarySlots = 16;
std::atomic<const char*> temporaries[kTemporarySlots];

// The slot keeps the pointer, not a copy of the text, so the string behind `path` must stay alive
// and unchanged until Forget is called with the same pointer.
void Remember(const char* path) {
  for (auto& slot : temporaries) {
    // Set anew for each slot, since a failed exchange overwrites it with what the slot holds.
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return;
  }
}

void Forget(const char* path) {
  for (auto& slot : temporaries) {
    const char* held = path;
    slot.compare_exchange_strong(held, nullptr);
  }
}

// Calls only unlink and raise, which POSIX allows in a handler. The signal is blocked while its
// handler runs, so the raised one takes effect on return.
extern "C" void RemoveTemporariesAndDie(int signal) {
  for (auto& slot : temporaries) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  // The handler was reset to the default on entry: the signal now ends the
  // program as it would have without the handler.
  ::raise(signal);
}

// Holds back the cleanup signals for its lifetime, so that a temporary file
// is never made without being remembered, nor half of the outputs put in
// place.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanupSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  // Puts back the earlier mask instead of unblocking the list, so that one holder inside another
  // does not release the signals too early.
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Meant for modes that are not a regular file's; a link shows up only when the mode comes from
// lstat.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// A second name for the file at `path`, so that it can be restored after it
// was replaced; "" when the file system keeps no second names.
std::string KeepAside(const std::string& path) {
  // A name already taken moves on to the next number: process 4242 tries
  // ".refyears-convert-old-4242-0", then "-1". Another error would come back with each name, so it
  // ends the search.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = Beside(path, ".refyears-convert-old-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(attempt));
    if (::link(path.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  return "";
}

}  // namespace

// `buffer_` is sized from `block_size_`, which must therefore stay declared before it in the
// class.
LineReader::LineReader(InputFile& file)
    : file_(file), block_size_(file.BlockSize(kBlockSize)), buffer_(new char[block_size_]) {}

// Moves unread bytes to the front and reads behind them. The buffer must have room, since a count
// of 0 is taken for the end of the input; Next calls this only when nothing is unread.
bool LineReader::Fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  size_t got = file_.Read(buffer_.get() + end_, block_size_ - end_);
  if (got == 0) eof_ = true;
  end_ += got;
  return got > 0;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  bool any = false;
  while (true) {
    if (begin_ == end_ && !Fill()) {
      // Bytes without a line end at the end of the input still make a last line; only when nothing
      // was read is there none.
      if (!any) return false;
      break;
    }
    if (skip_lf_) {
      skip_lf_ = false;
      if (buffer_[begin_] == '\n') {
        ++begin_;
        continue;
      }
    }
    const char* start = buffer_.get() + begin_;
    size_t available = end_ - begin_;
    const char* stop = start;
    const char* limit = start + available;
    while (stop < limit && *stop != '\n' && *stop != '\r') ++stop;
    line.append(start, stop - start);
    any = true;
    begin_ += stop - start;
    if (stop < limit) {
      // The LF of a CR LF may lie in the next block, so it is not looked for here but skipped when
      // more bytes are at hand, perhaps in the next call.
      skip_lf_ = *stop == '\r';
      ++begin_;
      break;
    }
    // The block ran out inside the line, which goes on in the next: "ab" at the end of one and "c"
    // before the LF in the other give "abc".
    if (begin_ == end_) begin_ = end_ = 0;
  }
  ++line_number_;
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  return true;
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  std::string pattern = Beside(path, ".refyears-convert-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  {
    // Held from the making of the file until its name is in the table. If mkstemp fails there is
    // no file to remove, and the destructor does not run.
    SignalsHeld held;
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) throw ConvertError(path + ": cannot create a file in its folder: " + Cause());
    temp_path_ = name.data();
    Remember(temp_path_.c_str());
  }
  ::fchmod(
      fd_, 0644 & ~[] {
        // The mask can be read only by setting one, so it is put back at once. mkstemp makes the
        // file 0600; a mask of 027 turns 0644 into 0640.
        mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
      }());
  buffer_.reserve(kBlockSize);
}

OutputFile::~OutputFile() {
  // The writer uses `fd_`, so it has to end before the descriptor is closed.
  StopWriter();
  if (fd_ >= 0) FileDescriptor{fd_}.reset();
  if (!committed_ && !temp_path_.empty()) {
    SignalsHeld held;
    RemoveFile(temp_path_);
    Forget(temp_path_.c_str());
  }
}

void OutputFile::Write(std::string_view bytes) {
  size_ += bytes.size();
  // Bytes that would overfill the block send it out first: 1,000,000 buffered and 100,000 more
  // pass 1,048,576, so the 100,000 begin a new block. A piece of a full block or more goes out as
  // a block of its own.
  if (buffer_.size() + bytes.size() > kBlockSize) Flush();
  if (bytes.size() >= kBlockSize) {
    buffer_.assign(bytes);
    Flush();
    return;
  }
  buffer_.append(bytes);
}

// Waits for the previous block to be written, so at most one is under way. A failed write is
// therefore thrown by a later Flush or by WaitWritten, not by the Write that brought the bytes.
void OutputFile::Flush() {
  if (buffer_.empty()) return;
  if (!writer_.joinable()) writer_ = std::thread([this] { RunWriter(); });
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [this] { return !has_block_; });
  if (write_error_ != 0) throw ConvertError(path_ + ": cannot write: " + Cause(write_error_));
  std::swap(buffer_, writing_);  // the writer left `writing_` empty, with its capacity
  has_block_ = true;
  lock.unlock();
  handed_.notify_one();
}

void OutputFile::WaitWritten() {
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [this] { return !has_block_; });
  if (write_error_ != 0) throw ConvertError(path_ + ": cannot write: " + Cause(write_error_));
}

void OutputFile::RunWriter() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    handed_.wait(lock, [this] { return has_block_ || stopping_; });
    // Reached only when stopping with no block left, so a block handed over before the stop is
    // still written.
    if (!has_block_) return;
    // The lock is free during the slow write. `writing_` stays the writer's alone meanwhile,
    // because Flush does not touch it while `has_block_` is set.
    lock.unlock();
    // After a failure nothing more is written; the owner throws it.
    Transfer written{};
    if (write_error_ == 0) written = WriteFull(fd_, writing_.data(), writing_.size());
    writing_.clear();
    lock.lock();
    if (written.error != 0 && write_error_ == 0) write_error_ = written.error;
    has_block_ = false;
    written_.notify_all();
  }
}

void OutputFile::StopWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  handed_.notify_all();
  writer_.join();
}

void OutputFile::Finish() {
  // A second call does nothing, so a file may be finished before CommitTogether finishes it again.
  if (fd_ < 0) return;
  Flush();
  WaitWritten();
  StopWriter();
  // Ranges are cut only after the writer has ended, when the file has its full `size_`.
  if (!cuts_.empty()) {
    if (int error = CutRanges(fd_, size_, cuts_); error != 0) {
      throw ConvertError(path_ + ": cannot write: " + Cause(error));
    }
  }
  FileDescriptor closing(fd_);
  // Cleared before Close, so that the destructor does not close the descriptor again when a
  // failure is thrown.
  fd_ = -1;
  if (int error = closing.Close(); error != 0) {
    throw ConvertError(path_ + ": cannot write: " + Cause(error));
  }
}

void CommitTogether(const std::vector<Placement>& placements) {
  // Write failures come out here, while no target has been touched yet.
  for (const Placement& placement : placements) placement.file->Finish();
  SignalsHeld held;
  struct Placed {
    const std::string* path;
    bool existed;
    std::string kept;  // the replaced file's second name, "" when none
  };
  std::vector<Placed> placed;
  // Undoes the placed files, last first: a kept second name is renamed back over the target, and a
  // target that did not exist before is removed.
  auto take_back = [&placed] {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      if (!it->kept.empty()) {
        ::rename(it->kept.c_str(), it->path->c_str());
      } else if (!it->existed) {
        RemoveFile(*it->path);
      }
    }
  };
  for (const Placement& placement : placements) {
    OutputFile& file = *placement.file;
    const std::string& path = file.path_;
    Placed entry{&path, placement.replace && PathExists(path), ""};
    if (entry.existed) entry.kept = KeepAside(path);
    int error = 0;
    if (placement.replace) {
      if (::rename(file.temp_path_.c_str(), path.c_str()) != 0) error = errno;
    } else if (::link(file.temp_path_.c_str(), path.c_str()) != 0) {
      // link() refuses an existing target, so a file that appeared meanwhile
      // is never overwritten.
      error = errno;
    } else {
      RemoveFile(file.temp_path_);
    }
    if (error != 0) {
      // The failed step left this target as it was, so only its second name goes.
      if (!entry.kept.empty()) RemoveFile(entry.kept);
      take_back();
      for (Placed& done : placed) {
        if (!done.kept.empty()) RemoveFile(done.kept);
      }
      if (error == EEXIST) throw ConvertError(path + ": exists; use --force to replace it");
      throw ConvertError(path + ": cannot put the file in place: " + Cause(error));
    }
    placed.push_back(std::move(entry));
  }
  for (Placed& done : placed) {
    if (!done.kept.empty()) RemoveFile(done.kept);
  }
  // Marked only when all are in place; until then each destructor still removes its temporary
  // file.
  for (const Placement& placement : placements) {
    placement.file->committed_ = true;
    Forget(placement.file->temp_path_.c_str());
  }
}

void CheckReplaceable(const std::string& path, const std::vector<FileIdentity>& inputs) {
  struct stat info;
  // lstat looks at the name itself, so a symbolic link is refused even when it leads to a regular
  // file.
  if (::lstat(path.c_str(), &info) != 0) return;
  if (!S_ISREG(info.st_mode)) {
    throw ConvertError(path + ": is " + KindOf(info.st_mode) +
                       ", not a regular file; only a regular file is replaced");
  }
  for (const FileIdentity& input : inputs) {
    // Device and inode together identify a file, so a hard link to an input is found under its
    // other name.
    if (input.device == static_cast<uint64_t>(info.st_dev) &&
        input.inode == static_cast<uint64_t>(info.st_ino)) {
      throw ConvertError(path + ": is one of the inputs; it is not replaced");
    }
  }
}

void RemoveTemporariesOnSignals() {
  // A write past the file-size limit then fails with EFBIG, and the outputs
  // go as after any failed write, where SIGXFSZ would end the program at once.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndDie;
  // The handler is reset on entry, so the signal it raises meets the default action and ends the
  // program.
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kCleanupSignals) {
    struct sigaction old {};
    // A signal ignored by the caller (nohup) stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

// A symbolic link that leads nowhere counts as existing, since its name is taken.
bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// "out/a.csv" with "b" gives "out/b", and a bare "a.csv" gives "b". Staying in one folder lets
// link and rename work, as neither crosses file systems.
std::string Beside(const std::string& path, const std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return name;
  return path.substr(0, slash + 1) + name;
}

}  // namespace refyears::convert
