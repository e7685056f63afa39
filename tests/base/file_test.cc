// The file layer: transfers that go on to the end, stop at the end of the
// file or report why they stopped; the exclusive locks; what a descriptor
// does when it goes.
#include "base/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/file_size_limit.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

TEST(FileTransfers, MoveEverythingOrSayWhyNot) {
  ScratchDir dir;
  WriteFile("ten", "0123456789");
  char buffer[32] = {};
  struct {
    const char* name;
    Transfer (*transfer)(char* buffer);
    size_t done;
    int error;
    std::string after;  // the file "ten" afterwards
  } cases[] = {
      {"read stops at the end",
       [](char* b) { return ReadFull(OpenForReading("ten").get(), b, 32); }, 10, 0, "0123456789"},
      {"positioned read from the middle",
       [](char* b) { return ReadFullAt(OpenForReading("ten").get(), 7, b, 32); }, 3, 0,
       "0123456789"},
      {"positioned write past the end grows the file",
       [](char*) { return WriteFullAt(OpenFile("ten", O_RDWR).get(), 10, "AB", 2); }, 2, 0,
       "0123456789AB"},
      {"write appends all bytes",
       [](char*) { return WriteFull(OpenFile("ten", O_WRONLY | O_APPEND).get(), "CD", 2); }, 2, 0,
       "0123456789ABCD"},
      {"a full device",
       [](char*) { return WriteFull(OpenFile("/dev/full", O_WRONLY).get(), "x", 1); }, 0, ENOSPC,
       "0123456789ABCD"},
      {"a write to a file opened for reading",
       [](char*) { return WriteFull(OpenForReading("ten").get(), "x", 1); }, 0, EBADF,
       "0123456789ABCD"},
      {"a read of no descriptor", [](char* b) { return ReadSome(-1, b, 4); }, 0, EBADF,
       "0123456789ABCD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Transfer transfer = c.transfer(buffer);
    EXPECT_EQ(transfer.done, c.done);
    EXPECT_EQ(transfer.error, c.error);
    EXPECT_EQ(ReadFile("ten"), c.after);
  }
}

TEST(FileOpening, FoldersAndMissingFilesFailWithTheirErrno) {
  ScratchDir dir;
  ASSERT_EQ(mkdir("folder", 0755), 0);
  errno = 0;
  EXPECT_FALSE(OpenForReading("folder").is_open());
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(OpenLocked("folder", /*create=*/true, 0644).is_open());
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(OpenLocked("missing", /*create=*/false, 0644).is_open());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(testing::FileExists("missing"));
  // A folder opens for reading when asked plainly; reading it then fails.
  const FileDescriptor plain = OpenFile("folder", O_RDONLY);
  ASSERT_TRUE(plain.is_open());
  char byte;
  EXPECT_EQ(ReadSome(plain.get(), &byte, 1).error, EISDIR);
}

// Another open file description (as another program has) cannot take the
// locks while the first holds them; once it is closed they are free. Locking
// never truncates.
TEST(FileOpening, LockedFilesAreExclusiveAndKeepTheirBytes) {
  ScratchDir dir;
  WriteFile("t.dbf", "bytes");
  FileDescriptor first = OpenLocked("t.dbf", /*create=*/true, 0644);
  ASSERT_TRUE(first.is_open());
  errno = 0;
  EXPECT_FALSE(OpenLocked("t.dbf", /*create=*/true, 0644).is_open());
  EXPECT_EQ(errno, EWOULDBLOCK);
  const FileDescriptor other = OpenFile("t.dbf", O_RDWR);
  EXPECT_FALSE(LockExclusively(other.get()));
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(first.Close(), 0);
  EXPECT_TRUE(LockExclusively(other.get()));
  EXPECT_EQ(ReadFile("t.dbf"), "bytes");
  EXPECT_EQ(FileLength(other.get()), 5u);
  EXPECT_EQ(TruncateFile(other.get(), 2), 0);
  EXPECT_EQ(ReadFile("t.dbf"), "by");
  EXPECT_TRUE(IsRegularFile(other.get()));
  EXPECT_EQ(RemoveFile("t.dbf"), 0);
  EXPECT_EQ(RemoveFile("t.dbf"), ENOENT);
}

ino_t InodeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Emptying a held file: one that is new or empty already is left as it is, one
// with bytes gets a new empty file of the same mode under its name, and where
// the name is shared (a second name, a link) the file is emptied in place, as
// every name of it must read empty afterwards. No stray file stays behind.
TEST(FileEmptying, NewOrEmptyFilesStayAndFilesWithBytesAreReplaced) {
  struct Case {
    const char* name;
    const char* bytes;       // nullptr: no file before
    const char* other_name;  // a second hard link, or (with link) a symbolic link
    bool symbolic;
    bool replaced;
  } cases[] = {
      {"new", nullptr, nullptr, false, false},
      {"empty", "", nullptr, false, false},
      {"with_bytes", "old bytes", nullptr, false, true},
      {"second_name", "old bytes", "t2.dbf", false, false},
      {"through_a_link", "old bytes", "link.dbf", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string opened = "t.dbf";
    if (c.bytes != nullptr) {
      WriteFile("t.dbf", c.bytes);
      ASSERT_EQ(chmod("t.dbf", 0640), 0);
    }
    if (c.other_name != nullptr && c.symbolic) {
      ASSERT_EQ(symlink("t.dbf", c.other_name), 0);
      opened = c.other_name;
    } else if (c.other_name != nullptr) {
      ASSERT_EQ(link("t.dbf", c.other_name), 0);
    }
    const std::vector<std::string> files_before = FilesIn(".");
    FileDescriptor file = OpenLocked(opened, /*create=*/true, 0644);
    ASSERT_TRUE(file.is_open());
    const ino_t before = InodeOf("t.dbf");
    ASSERT_EQ(EmptyFile(file, opened, /*locked=*/true), 0);
    EXPECT_EQ(InodeOf("t.dbf") != before, c.replaced);
    EXPECT_EQ(FileLength(file.get()), 0u);
    ASSERT_EQ(WriteFullAt(file.get(), 0, "new", 3).error, 0);
    EXPECT_EQ(ReadFile("t.dbf"), "new");
    if (c.other_name != nullptr) {
      EXPECT_EQ(ReadFile(c.other_name), "new");
    }
    if (c.bytes != nullptr) {
      struct stat st;
      ASSERT_EQ(stat("t.dbf", &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    std::vector<std::string> files_after = FilesIn(".");
    if (c.bytes == nullptr)
      files_after.erase(std::find(files_after.begin(), files_after.end(), "t.dbf"));
    EXPECT_EQ(files_after, files_before);
  }
}

// The new file under the name is held from the moment it has the name: another
// opening fails as it did on the old one, until the holder lets go.
TEST(FileEmptying, TheReplacingFileIsHeldLikeTheOldOne) {
  ScratchDir dir;
  WriteFile("t.ntx", "old bytes");
  FileDescriptor file = OpenLocked("t.ntx", /*create=*/true, 0644);
  ASSERT_TRUE(file.is_open());
  ASSERT_EQ(EmptyFile(file, "t.ntx", /*locked=*/true), 0);
  errno = 0;
  EXPECT_FALSE(OpenLocked("t.ntx", /*create=*/true, 0644).is_open());
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(ReadFile("t.ntx"), "");
  file.reset();
  EXPECT_TRUE(OpenLocked("t.ntx", /*create=*/false, 0644).is_open());
}

// Where no new file can be made beside it (here its name is too long to take
// the suffix of one), the file is emptied in place instead.
TEST(FileEmptying, WithoutRoomForANewFileBesideItTheFileIsEmptiedInPlace) {
  ScratchDir dir;
  const std::string name(250, 'n');
  WriteFile(name, "old bytes");
  FileDescriptor file = OpenLocked(name, /*create=*/true, 0644);
  ASSERT_TRUE(file.is_open());
  const ino_t before = InodeOf(name);
  EXPECT_EQ(EmptyFile(file, name, /*locked=*/true), 0);
  EXPECT_EQ(InodeOf(name), before);
  EXPECT_EQ(ReadFile(name), "");
  EXPECT_EQ(FilesIn("."), std::vector<std::string>{name});
}

// A stop signal that lands while a file is replaced takes effect once the
// new file has the name: nothing is left beside it, also when another thread
// (started as the run starts its load) is at work.
TEST(FileEmptying, AStopSignalLeavesNoNewFileBesideIt) {
  ScratchDir dir;
  for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
    for (const bool beside_a_thread : {false, true}) {
      for (const int delay_ms : {0, 3, 10}) {
        SCOPED_TRACE(std::to_string(stop) + (beside_a_thread ? " with a thread" : "") + " after " +
                     std::to_string(delay_ms) + " ms");
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          std::optional<std::thread> load;
          if (beside_a_thread) {
            const StopSignalsHeld for_the_load;
            load.emplace([] {
              for (;;) sched_yield();
            });
          }
          FileDescriptor file = OpenLocked("t.dbf", /*create=*/true, 0644);
          for (bool told = false;; told = true) {  // a byte, then emptied, until the signal
            if (WriteFull(file.get(), "x", 1).error != 0 ||
                EmptyFile(file, "t.dbf", /*locked=*/true) != 0 ||
                (!told && WriteFull(started[1], "x", 1).error != 0)) {
              _exit(1);
            }
          }
        }
        close(started[1]);
        char byte;
        EXPECT_EQ(read(started[0], &byte, 1), 1);  // the child is at work
        close(started[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        kill(child, stop);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop) << status;
        EXPECT_EQ(FilesIn("."), std::vector<std::string>{"t.dbf"});
        for (const std::string& name : FilesIn(".")) unlink(name.c_str());
      }
    }
  }
}

// Readable: a byte waiting, or the writer gone (the read then reports the end).
TEST(FileTransfers, WaitReadableTellsWhenAReadWouldNotBlock) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  FileDescriptor reader(ends[0]);
  FileDescriptor writer(ends[1]);
  EXPECT_FALSE(WaitReadable(reader.get(), 10));
  ASSERT_EQ(WriteFull(writer.get(), "k", 1).done, 1u);
  EXPECT_TRUE(WaitReadable(reader.get(), 10));
  char byte = 0;
  EXPECT_EQ(ReadSome(reader.get(), &byte, 1).done, 1u);
  EXPECT_EQ(byte, 'k');
  writer.reset();
  EXPECT_TRUE(WaitReadable(reader.get(), 10));
  const Transfer end = ReadSome(reader.get(), &byte, 1);
  EXPECT_EQ(end.done, 0u);
  EXPECT_EQ(end.error, 0);
}

TEST(FileDescriptors, CloseOnceAndKeepErrno) {
  ScratchDir dir;
  WriteFile("f", "x");
  FileDescriptor a = OpenForReading("f");
  const int fd = a.get();
  ASSERT_GE(fd, 0);
  FileDescriptor b = std::move(a);
  EXPECT_FALSE(a.is_open());
  EXPECT_EQ(b.get(), fd);
  errno = ENOSPC;
  b.reset();  // the error being reported survives the close
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
  EXPECT_EQ(b.Close(), 0);            // nothing left to close
  FileDescriptor c = OpenForReading("f");
  const int held = c.release();
  EXPECT_FALSE(c.is_open());
  EXPECT_NE(fcntl(held, F_GETFD), -1);  // released, not closed
  ::close(held);
}

// Room is held past the file's end without changing its length, and only
// when the writes up to there can be promised; a refusal holds nothing.
TEST(FileRoom, HeldOnlyWhereTheWritesCanBePromised) {
  ScratchDir dir;
  const std::string path = dir.File("table.dbf");
  auto blocks_of = [](int fd) {
    struct stat st;
    fstat(fd, &st);
    return st.st_blocks;
  };
  const struct {
    const char* what;
    uint64_t length;
    rlim_t limit;  // RLIM_INFINITY: none
    bool held;
  } cases[] = {
      {"8 MiB, no limit", 8u << 20, RLIM_INFINITY, true},
      {"8 MiB under a limit of 16 MiB", 8u << 20, 16u << 20, true},
      {"8 MiB past a limit of 4 MiB", 8u << 20, 4u << 20, false},
      {"more than any disk holds", uint64_t{1} << 60, RLIM_INFINITY, false},
      {"no more than the file has", 3, RLIM_INFINITY, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    FileDescriptor file = OpenFile(path, O_RDWR | O_CREAT, 0644);
    ASSERT_TRUE(file.is_open());
    ASSERT_EQ(WriteFull(file.get(), "abc", 3).error, 0);
    const auto blocks_before = blocks_of(file.get());
    bool held;
    {
      std::optional<testing::FileSizeLimit> limit;
      if (c.limit != RLIM_INFINITY) limit.emplace(c.limit);
      held = ReserveSpace(file.get(), c.length);
    }
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(FileLength(file.get()), 3u);
    if (c.held && c.length > (1u << 20)) {
      EXPECT_GE(static_cast<uint64_t>(blocks_of(file.get())) * 512, c.length);
    } else {
      EXPECT_EQ(blocks_of(file.get()), blocks_before);
    }
  }
}

}  // namespace
}  // namespace refyears
