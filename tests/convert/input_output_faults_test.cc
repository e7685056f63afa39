// What the converter does when its inputs are not plain files or are
// damaged, and when writing fails: a pipe, a FIFO and a gzip file convert
// like the file itself; a record with a wrong cell count is skipped and
// logged; a refusal says why; a failure or a signal leaves nothing new and an
// old output as it was; --force replaces only a regular file that is not an
// input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "convert/convert_run.h"

extern char** environ;

namespace refyears::testing {
namespace {

const std::string kHeader = "Authors,Title,Year,Source title,References,EID\n";

// A Scopus CSV export of `records` papers, larger than the 64 KiB the format
// is told from when there are more than about 500.
std::string CsvExport(int records) {
  std::string csv = kHeader;
  for (int i = 1; i <= records; ++i) {
    csv += "Kiss A.,\"Paper number " + std::to_string(i) +
           ", on spectroscopy of references\",2020,J,\"Smith, J., Old (1999) J; Marx, W., Older "
           "(1958) K\",2-s2.0-" +
           std::to_string(i) + "\n";
  }
  return csv;
}

std::string RisExport(int records) {
  std::string ris;
  for (int i = 1; i <= records; ++i) {
    ris += "TY  - JOUR\nTI  - Paper number " + std::to_string(i) +
           "\nPY  - 2020\nN1  - References: Smith, J., Old (1999) J\nER  - \n\n";
  }
  return ris;
}

// Feeds `bytes` to the FIFO `path` on a thread of its own, once a reader
// opened it; gives up after ten seconds without one, so a test never hangs.
class FifoWriter {
 public:
  FifoWriter(const std::string& path, std::string bytes, bool keep_open = false)
      : thread_([this, path, bytes = std::move(bytes), keep_open] {
          int fd = -1;
          for (int i = 0; i < 1000 && fd < 0; ++i) {
            fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          if (fd < 0) return;
          fcntl(fd, F_SETFL, 0);
          for (size_t at = 0; at < bytes.size();) {
            ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
          }
          if (keep_open) {
            fd_ = fd;
          } else {
            close(fd);
          }
        }) {}
  ~FifoWriter() {
    thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  void Join() { thread_.join(); }

 private:
  int fd_ = -1;
  std::thread thread_;
};

// Every byte of an input that is read through a pipe, a FIFO or gzip
// reaches the output: the same scopus.ris as from the plain file.
TEST(ReadOnce, PipesFifosAndGzipConvertLikeTheFile) {
  const int kPapers = 1500;
  struct {
    const char* format;
    std::string bytes;
  } exports[] = {{"Scopus CSV", CsvExport(kPapers)}, {"Scopus RIS", RisExport(kPapers)}};
  for (const auto& e : exports) {
    ASSERT_GT(e.bytes.size(), 2u * 64 * 1024);
    ScratchDir dir;
    WriteFile(dir.File("export.txt"), e.bytes);
    ProcessResult plain = RunConvert(dir.path(), {"-o", "plain.ris", "export.txt"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    const std::string expected = ReadFile(dir.File("plain.ris"));
    ASSERT_NE(plain.err.find(std::to_string(kPapers) + " records read"), std::string::npos);
    // A gzip file keeps the name of an uncompressed one: its bytes tell.
    WriteFile(dir.File("export.gz.txt"), Gzip(e.bytes));
    mkfifo(dir.File("fifo").c_str(), 0600);
    struct {
      const char* how;
      std::vector<std::string> args;
      std::string input;  // on standard input
      std::string fifo;   // fed to the FIFO
    } ways[] = {
        {"/dev/stdin", {"/dev/stdin"}, e.bytes, ""},
        {"a FIFO", {"fifo"}, "", e.bytes},
        {"gzip", {"export.gz.txt"}, "", ""},
        {"gzip on /dev/stdin", {"/dev/stdin"}, Gzip(e.bytes), ""},
        {"gzip through a FIFO", {"fifo"}, "", Gzip(e.bytes)},
    };
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(e.format) + " through " + way.how);
      std::vector<std::string> args{"--force"};
      args.insert(args.end(), way.args.begin(), way.args.end());
      ProcessResult run;
      if (!way.fifo.empty()) {
        FifoWriter writer(dir.File("fifo"), way.fifo);
        run = RunConvert(dir.path(), args);
      } else {
        std::vector<std::string> argv{REFYEARS_CONVERT_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        run = testing::Run(argv, dir.path(), way.input);
      }
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_NE(run.err.find(std::string(e.format)), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(std::to_string(kPapers) + " records read"), std::string::npos)
          << run.err;
      EXPECT_TRUE(ReadFile(dir.File("scopus.ris")) == expected);
    }
  }
}

// A pipe named twice would give each name part of its bytes.
TEST(ReadOnce, APipeNamedTwiceIsRefused) {
  ScratchDir dir;
  ProcessResult run = testing::Run({REFYEARS_CONVERT_BINARY, "/dev/stdin", "/dev/stdin"},
                                   dir.path(), RisExport(3000));
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("/dev/stdin: is given twice"), std::string::npos) << run.err;
  EXPECT_TRUE(Listing(dir.path()).empty());
}

// A cell too many or too few would put every later cell under the wrong
// column: such a record is skipped and logged with its line.
TEST(MalformedCsv, ARecordWithAWrongCellCountIsSkippedAndLogged) {
  ScratchDir dir;
  WriteFile(dir.File("in.csv"), kHeader +
                                    "Kiss A.,First,2020,J,\"Smith, J., Old (1999) J\",2-s2.0-1\n"
                                    "Marx W.,A title, with a comma,2021,J,\"Hand, E., Edit (1905) "
                                    "J\",2-s2.0-2\n"
                                    "Marx W.,Too few,2021,\"Lost, L., Cells (1910) J\",2-s2.0-3\n"
                                    "Kiss A.,Last,2022,J,\"Marx, W., Old (1958) J\",2-s2.0-4\n");
  ProcessResult run = RunConvert(dir.path(), {"in.csv"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("2 records read"), std::string::npos) << run.err;
  const std::string log = ReadFile(dir.File("convert-log.csv"));
  EXPECT_NE(log.find("\"in.csv\",3,\"a record of 7 cells where the header has 6; record skipped\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"in.csv\",4,\"a record of 5 cells where the header has 6; record skipped\""),
            std::string::npos)
      << log;
  RunTables tables = RunAndRead(dir.path());
  EXPECT_EQ(tables.ti, 2u);
  EXPECT_EQ(Years(tables), (std::vector<int>{1999, 1958}));
}

// A refusal says why, in words a user can act on; what is readable is read.
TEST(Refusals, EachSaysWhy) {
  auto utf16 = [](const std::string& text, bool bom) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (char c : text) out += std::string{c, '\0'};
    return out;
  };
  const std::string csv = CsvExport(2);
  std::string semicolons = csv;
  std::replace(semicolons.begin(), semicolons.end(), ',', ';');
  std::string tabs = kHeader;
  std::replace(tabs.begin(), tabs.end(), ',', '\t');
  struct {
    const char* name;
    std::string bytes;
    int exit_code;
    std::string err_part;
  } cases[] = {
      {"UTF-16 with a byte-order mark", utf16(csv, true), 1,
       "in.txt: not an export this program reads: the file is UTF-16 text; convert it to UTF-8 "
       "first"},
      {"UTF-16 without a byte-order mark", utf16(RisExport(1), false), 1,
       "the file is UTF-16 text; convert it to UTF-8 first"},
      {"a CSV re-saved with semicolons", semicolons, 1,
       "a CSV whose cells are separated by \";\": a spreadsheet re-saved the export"},
      {"a CSV re-saved with tabs", tabs, 1, "a CSV whose cells are separated by tabs"},
      {"an empty file", "", 1, "in.txt: not an export this program reads: the file is empty"},
      {"a ZIP archive", std::string("PK\x03\x04\x14\0\0\0", 8) + "export.csv", 1,
       "the file is a ZIP archive; unpack it first"},
      {"a workbook", std::string("PK\x03\x04\x14\0\0\0", 8) + "[Content_Types].xml", 1,
       "the file is a spreadsheet workbook; save it as \"CSV UTF-8\" first"},
      {"a web page", "\n<!DOCTYPE html>\n<html><body>Session expired</body></html>\n", 1,
       "the file is a web page, not an export"},
      {"a CSV cut inside its first record", kHeader + "Kiss A.,\"A title that nev", 1,
       "in.txt: the file ends inside its first record (line 2): the export is cut off"},
      {"a CSV cut inside its first record, no quote", kHeader + "Kiss A.,A tit", 1,
       "in.txt: the file ends inside its first record (line 2)"},
      {"gzip cut inside", Gzip(csv).substr(0, 40), 1, "in.txt: the compressed data is cut off"},
      {"RIS without TY lines, CR line ends",
       "TI  - First\rPY  - 2020\rN1  - References: Smith, J., Old (1999) J\rER  - \r\r"
       "TI  - Second\rPY  - 2021\rER  - \r",
       0, "in.txt: Scopus RIS: 2 records read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir.File("in.txt"), c.bytes);
    ProcessResult run = RunConvert(dir.path(), {"in.txt"});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    if (c.exit_code == 1) {
      EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"in.txt"});
    }
  }
}

// An input with a good record and many skipped ones: a log much longer than
// the output, so that a small file-size limit stops the log, not the output.
std::string InputWithALongLog() {
  std::string csv = kHeader + "Kiss A.,First,2020,J,\"Smith, J., Old (1999) J\",2-s2.0-1\n";
  for (int i = 0; i < 3000; ++i) csv += "x,y\n";
  return csv;
}

// A write that fails (here a file-size limit stands in for a full disk,
// without the shell's help: the program itself takes EFBIG over SIGXFSZ)
// leaves exit 1 with nothing new: neither output is put in place, no
// temporary file stays, and the outputs of an earlier run are as they were.
TEST(WriteFailure, LeavesNothingNewAndTheOldOutputsAsTheyWere) {
  struct {
    const char* name;
    bool earlier_outputs;
  } cases[] = {{"no earlier outputs", false}, {"earlier outputs, --force", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir.File("in.csv"), InputWithALongLog());
    if (c.earlier_outputs) {
      WriteFile(dir.File("scopus.ris"), "the earlier output\n");
      WriteFile(dir.File("convert-log.csv"), "the earlier log\n");
    }
    std::vector<std::string> before = Listing(dir.path());
    // The limit is in blocks of 512 or 1024 bytes, by shell: 16 or 32 KiB,
    // far above the output and far below the log.
    ProcessResult run = Shell("trap '' XFSZ; ulimit -f 32 && exec '" +
                                  std::string(REFYEARS_CONVERT_BINARY) + "' --force in.csv",
                              dir.path());
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("convert-log.csv: cannot write: File too large"), std::string::npos)
        << run.err;
    EXPECT_EQ(Listing(dir.path()), before);
    if (c.earlier_outputs) {
      EXPECT_EQ(ReadFile(dir.File("scopus.ris")), "the earlier output\n");
      EXPECT_EQ(ReadFile(dir.File("convert-log.csv")), "the earlier log\n");
    }
  }
}

// --force replaces a regular file that is not an input, and nothing else.
TEST(Force, ReplacesOnlyARegularFileThatIsNoInput) {
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string err_part;
  } cases[] = {
      {"a FIFO", {"--force", "-o", "fifo", "in.csv"}, "fifo: is a FIFO, not a regular file"},
      {"a folder",
       {"--force", "-o", "folder", "in.csv"},
       "folder: is a folder, not a regular file"},
      {"a symbolic link",
       {"--force", "-o", "link", "in.csv"},
       "link: is a symbolic link, not a regular file"},
      {"the input itself",
       {"--force", "-o", "in.csv", "in.csv"},
       "in.csv: is one of the inputs; it is not replaced"},
      {"the second input under another name",
       {"--force", "-o", "other.csv", "in.csv", "hard.csv"},
       "other.csv: is one of the inputs"},
      {"a log that is an input",
       {"--force", "-o", "sub/out.ris", "sub/convert-log.csv"},
       "sub/convert-log.csv: is one of the inputs"},
      {"a log that is a FIFO",
       {"--force", "-o", "fifos/out.ris", "in.csv"},
       "fifos/convert-log.csv: is a FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string csv = CsvExport(2);
    WriteFile(dir.File("in.csv"), csv);
    WriteFile(dir.File("target.csv"), "mine\n");
    mkfifo(dir.File("fifo").c_str(), 0600);
    std::filesystem::create_directory(dir.File("folder"));
    std::filesystem::create_symlink("target.csv", dir.File("link"));
    WriteFile(dir.File("hard.csv"), csv);
    std::filesystem::create_hard_link(dir.File("hard.csv"), dir.File("other.csv"));
    std::filesystem::create_directory(dir.File("sub"));
    WriteFile(dir.File("sub/convert-log.csv"), csv);
    std::filesystem::create_directory(dir.File("fifos"));
    mkfifo(dir.File("fifos/convert-log.csv").c_str(), 0600);
    std::vector<std::string> before = Listing(dir.path());

    ProcessResult run = RunConvert(dir.path(), c.args);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir.path()), before);
    EXPECT_EQ(Listing(dir.File("sub")), std::vector<std::string>{"convert-log.csv"});
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifos/convert-log.csv")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
    EXPECT_EQ(ReadFile(dir.File("target.csv")), "mine\n");
    EXPECT_TRUE(ReadFile(dir.File("in.csv")) == csv);
    EXPECT_TRUE(ReadFile(dir.File("other.csv")) == csv);
    EXPECT_TRUE(ReadFile(dir.File("sub/convert-log.csv")) == csv);
  }
}

bool HasTemporaryFile(const std::string& dir) {
  for (const std::string& name : Listing(dir)) {
    if (name.rfind(".refyears-convert-", 0) == 0) return true;
  }
  return false;
}

// A signal that ends the program mid-conversion takes its temporary files
// with it. The input is a FIFO that stops giving bytes halfway, so the
// program waits with both outputs open.
TEST(Signals, RemoveTheTemporaryFiles) {
  // The writer of the FIFO may still be writing when the program ends: the
  // test takes that as a failed write, not as a signal of its own.
  signal(SIGPIPE, SIG_IGN);
  // SIGQUIT dumps a core by default: none, so that the folder stays clean.
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &core);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    ScratchDir dir;
    mkfifo(dir.File("fifo").c_str(), 0600);
    std::string in = dir.File("fifo"), out = dir.File("scopus.ris");
    const char* argv[] = {REFYEARS_CONVERT_BINARY, "-o", out.c_str(), in.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    {
      // More than the head, then the FIFO stays open without more bytes.
      FifoWriter writer(in, CsvExport(1000), /*keep_open=*/true);
      for (int i = 0; i < 1000 && !HasTemporaryFile(dir.path()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(HasTemporaryFile(dir.path()));
      kill(pid, signal_number);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    }
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"fifo"});
  }
}

}  // namespace
}  // namespace refyears::testing
