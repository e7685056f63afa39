#include "storage/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "support/support.h"

namespace refyears {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// A missing file shows only as a handle of -1 and reads of 0 bytes; FERROR
// tells why.
TEST(Files, MissingFilesShowInTheResults) {
  ScratchDir dir;
  EXPECT_EQ(FOPEN("missing.ris"), -1);
  EXPECT_EQ(FERROR(), ENOENT);
  std::string buffer(10, 'x');
  EXPECT_EQ(FREAD(-1, buffer, 10), 0);
  EXPECT_EQ(buffer, std::string(10, 'x'));
  EXPECT_EQ(FWRITE(-1, "abc"), 0);
  EXPECT_EQ(FWRITE(-1, "abc", 2), 0);
  EXPECT_EQ(FERROR(), EBADF);
  FCLOSE(-1);
  EXPECT_EQ(FERASE("missing.txt"), -1);
  EXPECT_EQ(FERROR(), ENOENT);
  EXPECT_EQ(FCREATE("no-such-folder/x.txt"), -1);
  EXPECT_EQ(FERROR(), ENOENT);
  EXPECT_EQ(FOPEN("."), -1);  // a folder is no file to read
  EXPECT_EQ(FERROR(), EISDIR);
  EXPECT_EQ(FCREATE("."), -1);
  EXPECT_EQ(FERROR(), EISDIR);
}

// Bytes go out and come back unchanged, every value included.
TEST(Files, CreateWriteOpenReadRoundTrip) {
  ScratchDir dir;
  FileHandle out = FCREATE("bytes.bin");
  ASSERT_GE(out, 0);
  EXPECT_EQ(FERROR(), 0);
  EXPECT_EQ(FWRITE(out, AllBytes()), 256);
  EXPECT_EQ(FWRITE(out, "abcdef", 3), 3);
  EXPECT_EQ(FWRITE(out, "xyz", 0), 0);
  EXPECT_EQ(FWRITE(out, "xyz", -4), 0);
  EXPECT_EQ(FWRITE(out, "xyz", 100), 3);
  FCLOSE(out);
  EXPECT_EQ(FERROR(), 0);
  EXPECT_EQ(ReadFile(dir.File("bytes.bin")), AllBytes() + "abcxyz");

  FileHandle in = FOPEN("bytes.bin");
  ASSERT_GE(in, 0);
  std::string buffer(256, ' ');
  EXPECT_EQ(FREAD(in, buffer, 256), 256);
  EXPECT_EQ(buffer, AllBytes());
  FCLOSE(in);

  EXPECT_EQ(FERASE("bytes.bin"), 0);
  EXPECT_EQ(FERROR(), 0);
  EXPECT_FALSE(FileExists(dir.File("bytes.bin")));
}

// A read fills the first bytes of the buffer; the rest keeps its values and
// the buffer its length.
TEST(Files, ReadFillsTheFrontOfTheBuffer) {
  ScratchDir dir;
  std::string content;
  for (int i = 0; i < 140; ++i) content += static_cast<char>('A' + i % 26);
  WriteFile(dir.File("in.txt"), content);
  FileHandle in = FOPEN("in.txt");
  ASSERT_GE(in, 0);
  std::string buffer = SPACE(100);
  EXPECT_EQ(FREAD(in, buffer, 100), 100);
  EXPECT_EQ(buffer, content.substr(0, 100));
  buffer = SPACE(100);
  EXPECT_EQ(FREAD(in, buffer, 100), 40);
  EXPECT_EQ(buffer, content.substr(100) + SPACE(60));
  EXPECT_EQ(FREAD(in, buffer, 100), 0);  // at the end
  EXPECT_EQ(FERROR(), 0);
  EXPECT_EQ(buffer, content.substr(100) + SPACE(60));
  FCLOSE(in);
}

TEST(Files, ReadNeverGoesPastTheBuffer) {
  ScratchDir dir;
  WriteFile(dir.File("in.txt"), "0123456789");
  FileHandle in = FOPEN("in.txt");
  ASSERT_GE(in, 0);
  std::string buffer = "....";
  EXPECT_EQ(FREAD(in, buffer, 0), 0);
  EXPECT_EQ(FREAD(in, buffer, -1), 0);
  EXPECT_EQ(FREAD(in, buffer, 2), 2);
  EXPECT_EQ(buffer, "01..");
  EXPECT_EQ(FREAD(in, buffer, 100), 4);
  EXPECT_EQ(buffer, "2345");
  FCLOSE(in);
}

// FOPEN reads only; a write through its handle writes nothing.
TEST(Files, OpenIsReadOnly) {
  ScratchDir dir;
  WriteFile(dir.File("in.txt"), "keep");
  FileHandle in = FOPEN("in.txt");
  ASSERT_GE(in, 0);
  EXPECT_EQ(FWRITE(in, "lost"), 0);
  EXPECT_EQ(FERROR(), EBADF);
  FCLOSE(in);
  EXPECT_EQ(ReadFile(dir.File("in.txt")), "keep");
  // A closed handle is gone.
  std::string buffer = "xx";
  EXPECT_EQ(FREAD(in, buffer, 2), 0);
  EXPECT_EQ(FERROR(), EBADF);
}

TEST(Files, CreateEmptiesAnExistingFile) {
  ScratchDir dir;
  WriteFile(dir.File("out.txt"), "old content");
  FileHandle out = FCREATE("out.txt");
  ASSERT_GE(out, 0);
  EXPECT_EQ(ReadFile(dir.File("out.txt")), "");
  EXPECT_EQ(FWRITE(out, "new"), 3);
  // The handle reads as well as writes.
  ASSERT_EQ(lseek(static_cast<int>(out), 0, SEEK_SET), 0);
  std::string buffer = "   ";
  EXPECT_EQ(FREAD(out, buffer, 3), 3);
  EXPECT_EQ(buffer, "new");
  FCLOSE(out);
  EXPECT_EQ(ReadFile(dir.File("out.txt")), "new");
}

// FOPEN shares the file; FCREATE holds it exclusively, and a file another
// holder has locked is neither opened nor emptied by FCREATE.
TEST(Files, SharingOfOpenAndCreate) {
  ScratchDir dir;
  WriteFile(dir.File("shared.txt"), "text");
  auto try_lock = [&](const std::string& name) {
    int fd = ::open(dir.File(name).c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
  };
  FileHandle in = FOPEN("shared.txt");
  ASSERT_GE(in, 0);
  EXPECT_TRUE(try_lock("shared.txt"));
  FCLOSE(in);

  FileHandle out = FCREATE("held.txt");
  ASSERT_GE(out, 0);
  EXPECT_FALSE(try_lock("held.txt"));
  FCLOSE(out);
  EXPECT_TRUE(try_lock("held.txt"));

  int holder = ::open(dir.File("shared.txt").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(FCREATE("shared.txt"), -1);
  EXPECT_EQ(FERROR(), EWOULDBLOCK);
  EXPECT_EQ(ReadFile(dir.File("shared.txt")), "text");
  ::close(holder);

  // The other kind of lock a program may hold.
  holder = ::open(dir.File("shared.txt").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &whole), 0);
  EXPECT_EQ(FCREATE("shared.txt"), -1);
  EXPECT_EQ(FERROR(), EWOULDBLOCK);
  EXPECT_EQ(ReadFile(dir.File("shared.txt")), "text");
  ::close(holder);
}

TEST(Files, WriteOnAFullDiskReportsWhy) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileHandle full = FCREATE("/dev/full");
  ASSERT_GE(full, 0);
  EXPECT_EQ(FWRITE(full, "abc"), 0);
  EXPECT_EQ(FERROR(), ENOSPC);
  FCLOSE(full);
}

// Signals that interrupt a transfer: reads and writes go on until all bytes
// are moved (or the end is reached), however the transfer is cut up.
class InterruptedTransfers : public ::testing::Test {
 protected:
  static void OnAlarm(int) {}
  void SetUp() override {
    struct sigaction action = {};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: system calls see EINTR or stop short
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous_), 0);
    ASSERT_EQ(pipe(fds_), 0);
  }
  void TearDown() override {
    itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
    if (fds_[0] >= 0) ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  static void StartAlarms() {
    itimerval every = {{0, 500}, {0, 500}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  // The alarms go to the thread under test only.
  static void BlockAlarms() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
  }
  struct sigaction previous_ = {};
  int fds_[2] = {-1, -1};
};

TEST_F(InterruptedTransfers, WriteContinuesUntilAllBytesAreWritten) {
  std::string bytes;
  for (int i = 0; i < (1 << 20); ++i) bytes += static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    BlockAlarms();
    char chunk[4096];
    for (;;) {
      ssize_t got = ::read(fds_[0], chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      received.append(chunk, static_cast<size_t>(got));
      usleep(20);
    }
  });
  StartAlarms();
  int64_t written = FWRITE(fds_[1], bytes);
  ::close(fds_[1]);
  fds_[1] = -1;
  reader.join();
  EXPECT_EQ(written, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(FERROR(), 0);
  EXPECT_TRUE(received == bytes) << "received " << received.size() << " bytes";
}

TEST_F(InterruptedTransfers, ReadIsShortOnlyAtTheEnd) {
  std::thread writer([&] {
    BlockAlarms();
    for (int i = 0; i < 250; ++i) {
      char byte = static_cast<char>(i);
      while (::write(fds_[1], &byte, 1) < 0 && errno == EINTR) {
      }
      usleep(200);
    }
    ::close(fds_[1]);
  });
  StartAlarms();
  std::string buffer = SPACE(100);
  std::string all;
  int64_t got;
  std::vector<int64_t> counts;
  while ((got = FREAD(fds_[0], buffer, 100)) > 0) {
    counts.push_back(got);
    all += buffer.substr(0, static_cast<size_t>(got));
  }
  writer.join();
  fds_[1] = -1;
  EXPECT_EQ(counts, (std::vector<int64_t>{100, 100, 50}));
  std::string expected;
  for (int i = 0; i < 250; ++i) expected += static_cast<char>(i);
  EXPECT_TRUE(all == expected);
}

}  // namespace
}  // namespace refyears
