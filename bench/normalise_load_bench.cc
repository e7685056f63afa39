// How fast the export is normalised and loaded into the staging table, against
// a plain copy of as many bytes as the two steps write, and how much memory
// the process needs at most.
//
// It writes an export in the form of real ones (tag lines, abstracts of 1,000
// to 4,000 bytes, reference lists) into a temporary folder, times the
// normaliser ("scopus.ris" to "scopus.txt") and the staging load ("scopus.txt"
// into data.dbf), then copies scopus.txt and data.dbf with 1 MiB buffers.
// Targets: the two steps within 2 times the copy, peak memory under 32 MiB.
//
//   normalise_load_bench [megabytes of export, default 200] [rounds, default 5]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench_support.h"
#include "import/normaliser.h"
#include "import/staging_load.h"
#include "storage/layouts.h"
#include "storage/workareas.h"

namespace {

// Serves two purposes: the fill level at which ExportWriter flushes, and the size of the block
// that Copy reads at a time.
constexpr size_t kBufferBytes = size_t{1} << 20;

using bench::Seconds;

// A file that cannot be examined counts as 0 bytes, so the caller cannot tell it from an empty
// one.
uint64_t FileSize(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// write() may take fewer bytes than offered, so the loop moves on by what was taken until nothing
// is left. A return of 0 ends the process like an error, since the loop would otherwise spin
// without progress.
void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w <= 0) {
      std::perror("write");
      std::exit(1);
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

// Writes the export record by record through one buffer.
class ExportWriter {
 public:
  explicit ExportWriter(const char* path) : fd_(open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
    if (fd_ < 0) {
      std::perror(path);
      std::exit(1);
    }
    // The extra 64 KiB hold the record that crosses the flush level. The longest record
    // WriteExport makes is well below that (80 references of at most 214 bytes are about 17 KB),
    // so the buffer need not grow.
    buffer_.reserve(kBufferBytes + 65536);
  }
  // Writes the tail that never reached the flush level, so the file is complete only once the
  // writer has gone out of scope.
  ~ExportWriter() {
    WriteAll(fd_, buffer_.data(), buffer_.size());
    close(fd_);
  }
  void Line(const std::string& tag, const std::string& text) {
    buffer_ += tag;
    buffer_ += "  - ";
    buffer_ += text;
    buffer_ += '\n';
  }
  void Raw(const std::string& text) { buffer_ += text; }
  // The only place that flushes before destruction, so a record is never split between two
  // flushes.
  void EndRecord() {
    buffer_ += "ER  - \n\n";
    if (buffer_.size() >= kBufferBytes) {
      WriteAll(fd_, buffer_.data(), buffer_.size());
      flushed_ += buffer_.size();
      buffer_.clear();
    }
  }
  // Includes bytes still in the buffer; otherwise WriteExport's size test would lag by up to a
  // whole buffer.
  uint64_t written() const { return flushed_ + buffer_.size(); }

 private:
  int fd_;
  std::string buffer_;
  uint64_t flushed_ = 0;
};

class Words {
 public:
  // Adds whole words until the length is reached, then cuts to exactly that length and turns the
  // last character into a full stop: "analysis " at length 5 becomes "anal.". The length must be
  // at least 1, because back() needs a character.
  std::string Text(size_t length) {
    static const char* const kWords[] = {
        "analysis", "of",      "the",       "citation", "network", "bibliometric", "study",
        "science",  "impact",  "research",  "journal",  "model",   "data",         "evidence",
        "results",  "methods", "framework", "review",   "and",     "in",           "a"};
    std::string text;
    while (text.size() < length) {
      text += kWords[random_() % (sizeof kWords / sizeof kWords[0])];
      text += ' ';
    }
    text.resize(length);
    text.back() = '.';
    return text;
  }
  // Both ends are included: Between(1, 8) adds 0 to 7 to 1. `high` must not be below `low`; one
  // less would make the divisor zero.
  size_t Between(size_t low, size_t high) { return low + random_() % (high - low + 1); }

 private:
  // The fixed seed makes the same program draw the same sequence in every run, so timings compare
  // like with like.
  std::mt19937 random_{1993};
};

// Size is tested only between records, so the export ends with a complete one and may exceed
// `bytes` by part of a record. Zero bytes gives an empty file.
void WriteExport(uint64_t bytes) {
  ExportWriter out("scopus.ris");
  Words words;
  for (uint64_t paper = 1; out.written() < bytes; ++paper) {
    out.Line("TY", "JOUR");
    // The count is drawn once, in the initialiser; counting down avoids drawing a new limit on
    // each pass.
    for (size_t a = words.Between(1, 8); a > 0; --a)
      out.Line("AU", "Author, A." + std::to_string(a));
    out.Line("TI", words.Text(words.Between(40, 200)));
    out.Line("PY", std::to_string(1950 + paper % 75));
    out.Line("T2", words.Text(words.Between(15, 60)));
    out.Line("VL", std::to_string(paper % 300));
    out.Line("IS", std::to_string(paper % 12));
    out.Line("SP", "597");
    out.Line("EP", "620");
    out.Line("DO", "10.1086/" + std::to_string(285493 + paper));
    out.Line("UR", "https://www.scopus.com/inward/record.uri?eid=2-s2.0-" + std::to_string(paper) +
                       "&partnerID=40&md5=c304c5aafbf54e233a11b2493877c7bf");
    for (size_t a = words.Between(1, 4); a > 0; --a)
      out.Line("AD", words.Text(words.Between(40, 160)));
    out.Line("AB", words.Text(words.Between(1000, 4000)));
    for (size_t k = words.Between(3, 10); k > 0; --k)
      out.Line("KW", words.Text(words.Between(5, 30)));
    out.Line("SN", "00030147 (ISSN)");
    out.Line("LA", "English");
    out.Line("M3", "Article");
    out.Line("DB", "Scopus");
    out.Line("N1", "Export Date: 02 April 2026; Cited By: " + std::to_string(paper % 400));
    // Only the first reference follows the tag; the others become untagged lines of the same
    // field, which is why Raw is used instead of Line.
    out.Raw("N1  - References: ");
    for (size_t r = words.Between(10, 80); r > 0; --r) {
      out.Raw("Cited, A., Other, B., " + words.Text(words.Between(40, 160)) + " (" +
              std::to_string(1900 + words.Between(0, 125)) + ") Journal, 12, pp. 1-10; \n");
    }
    out.EndRecord();
  }
}

// Copies `from` to `to` through one 1 MiB buffer.
void Copy(const char* from, const char* to) {
  const int in = open(from, O_RDONLY);
  const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::perror("copy");
    std::exit(1);
  }
  std::unique_ptr<char[]> buffer(new char[kBufferBytes]);
  // A short read is passed on with its own length, and 0 at the end of the file stops the loop.
  for (ssize_t got; (got = read(in, buffer.get(), kBufferBytes)) > 0;) {
    WriteAll(out, buffer.get(), static_cast<size_t>(got));
  }
  close(in);
  close(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace refyears;
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
  // At least one round must run, or the best times would keep their starting values; "0" and text
  // that is no number both become 1.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  char folder[] = "/tmp/refyears-normalise-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  // All file names below are relative, so the move into the folder must come before the export is
  // written.
  std::filesystem::current_path(folder);

  WriteExport(megabytes << 20);
  const uint64_t export_bytes = FileSize("scopus.ris");

  // The disk's write-back makes single timings noisy: each stretch is timed
  // in several rounds, each starting with nothing left to write back, and the
  // best round counts.
  double normalise = 1e9, load = 1e9, copy = 1e9;
  int64_t records = 0;
  for (int round = 0; round < rounds; ++round) {
    // Removed so that each round's copy creates its files anew; in the first round there is
    // nothing to remove.
    std::remove("copy-of-scopus.txt");
    std::remove("copy-of-data.dbf");
    sync();
    auto start = std::chrono::steady_clock::now();
    NormaliseExport();
    normalise = std::min(normalise, Seconds(start));
    start = std::chrono::steady_clock::now();
    DBSELECTAREA(1);
    DefineTable("data", DataLayout(), StructureStart::kRecreate);
    DBSDF("scopus.txt");
    // Read while the table is still open; the closing after it counts towards the load time.
    records = LASTREC();
    DBCLOSEALL();
    load = std::min(load, Seconds(start));

    // Writes out what the two steps left dirty, so that the copy does not pay for it.
    sync();
    start = std::chrono::steady_clock::now();
    Copy("scopus.txt", "copy-of-scopus.txt");
    Copy("data.dbf", "copy-of-data.dbf");
    copy = std::min(copy, Seconds(start));
  }
  const uint64_t txt_bytes = FileSize("scopus.txt");
  const uint64_t dbf_bytes = FileSize("data.dbf");

  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, so 32768 becomes 32.0. It is the peak of the whole process,
  // export generation and copying included.
  const double peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // The three best times may come from different rounds. For example, 0.6 s and 0.9 s against a
  // copy of 1.0 s give 1.50, which meets the target.
  const double ratio = (normalise + load) / copy;
  const double mib = 1 << 20;

  std::printf(
      "normalise_load_bench: export of %.0f MiB, scopus.txt %.0f MiB, data.dbf %.0f MiB "
      "(%lld records); best of %d rounds\n",
      export_bytes / mib, txt_bytes / mib, dbf_bytes / mib, static_cast<long long>(records),
      rounds);
  std::printf("  normalise:        %6.2f s  %6.0f MiB/s of export\n", normalise,
              export_bytes / mib / normalise);
  std::printf("  staging load:     %6.2f s  %6.0f MiB/s of data.dbf\n", load,
              dbf_bytes / mib / load);
  std::printf("  both steps:       %6.2f s\n", normalise + load);
  std::printf("  plain copy:       %6.2f s  (%.0f MiB written)\n", copy,
              (txt_bytes + dbf_bytes) / mib);
  // A missed target changes only the printed word; the exit status stays 0.
  std::printf("  ratio:            %6.2f    (target: at most 2.00) %s\n", ratio,
              ratio <= 2.0 ? "met" : "MISSED");
  std::printf("  peak memory:      %6.1f MiB (target: under 32 MiB) %s\n", peak_mib,
              peak_mib < 32.0 ? "met" : "MISSED");

  // Leaves the temporary folder before deleting it, so the process does not stay in a removed
  // directory.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return 0;
}
