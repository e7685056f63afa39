// The whole program at scale: exports of 1,000 to 250,000 papers in the form
// of real Scopus exports (about 40 references each, abstracts of 500 to 3,000
// characters, authors, addresses, keywords and notes), each run by the
// refyears executable with its keys piped in, and timed in the same round
// against two ways of writing as many bytes as the run left on disk, in the
// same folder: a `cat` of the run's own files into one file (reads from the
// page cache and writes, as the run does) and a plain sequential write from a
// 1 MiB buffer. Each is timed twice: until it returns, and until its bytes are
// on the disk (sync after the run and the cat, fsync of the plain write). The
// dirty pages of whatever came before are written out (sync) ahead of each
// timed part, so that none pays for another's writes.
//
// On a virtual machine whose free memory goes back to its host within
// seconds, a part that starts right after many gigabytes were removed writes
// into memory the host still holds, and runs up to twice as fast as one that
// starts later (measured here: 18.4 GB written in 19–24 s right after a
// removal of as much, 36–44 s after 15 s of waiting). So every timed part of a
// size starts the same way: after the sync, it waits --settle seconds (20 by
// default from 100,000 papers on, none below). A write into a page cache full
// of clean pages is faster still (18 GB in 26 s against 67 s into memory just
// freed), so the plain writes, like the run, start with the run's files gone;
// only the cat copy, which reads them, has them beside it.
//
//   scale_bench [--refyears PATH] [--repeat N] [--keep] [--no-cat] [--settle S] [PAPERS...]
//
// Run in a scratch folder: it writes one folder per size there and removes it
// before the next (--keep leaves the last one). refyears is looked for next to
// the benchmark unless --refyears names it. Each size is run N times (3 by
// default), each run in a folder holding only the export; the ratios are taken
// inside each round and the table gives the medians of the rounds. Peak memory
// is the largest resident size /usr/bin/time reports for the run. Needs about
// twice the bytes the run writes free on the disk (26 GB per copy at 250,000
// papers); with --no-cat there is no cat copy, and the bytes of one run are
// enough. Prints Markdown tables. Per paper is the run's time over its papers;
// per added paper, what each paper beyond the size before added to the run
// (the run's fixed cost drops out of it); write per paper, the plain write's
// time over the papers, which shows where the machine itself slows down.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

using bench::Die;
using bench::Median;
using bench::Seconds;

// ---------------------------------------------------------------------------
// The export, in the layout of Scopus exports up to 2022 (the one that carries
// references): TY TI T2 J2 VL IS SP EP PY DO SN AU... AD... AB KW... N1 notes
// M3 DB LA N1 References + one untagged line per further reference, UR, ER and
// an empty line. LF line ends, as every raw Scopus export has.

class ExportWriter {
 public:
  explicit ExportWriter(uint32_t seed) : random_(seed) {}

  void Paper(int n, std::string& out) {
    out += "TY  - JOUR\n";
    out += "TI  - " + Words(8 + Below(10)) + " of " + Words(3 + Below(4)) + "\n";
    const std::string journal = Journal();
    out += "T2  - " + journal + "\n";
    out += "J2  - " + journal.substr(0, 20) + ".\n";
    out += "VL  - " + std::to_string(1 + Below(120)) + "\n";
    out += "IS  - " + std::to_string(1 + Below(12)) + "\n";
    const int first_page = 1 + Below(2000);
    out += "SP  - " + std::to_string(first_page) + "\n";
    out += "EP  - " + std::to_string(first_page + 5 + Below(30)) + "\n";
    out += "PY  - " + std::to_string(1990 + Below(33)) + "\n";
    out += "DO  - 10.1016/j.rev." + std::to_string(n) + "\n";
    out += "SN  - " + std::to_string(10000000 + Below(89999999)) + " (ISSN) \n";
    const int authors = 1 + Below(6);
    for (int i = 0; i < authors; ++i) out += "AU  - " + Person() + "\n";
    const int addresses = 1 + Below(3);
    for (int i = 0; i < addresses; ++i) out += "AD  - " + Address() + "\n";
    out += "AB  - " + Text(500 + Below(2501)) + "\n";
    const int keywords = 3 + Below(5);
    for (int i = 0; i < keywords; ++i) out += "KW  - " + Words(1 + Below(3)) + "\n";
    out += "N1  - Cited By :" + std::to_string(Below(400)) + "\n";
    out += "N1  - Export Date: 3 July 2020\n";
    out += "N1  - Correspondence Address: " + Person() + "; " + Address() + "; email: a" +
           std::to_string(n) + "@univ.edu\n";
    if (Below(3) == 0)
      out += "N1  - Funding details: National Science Foundation, NSF, " +
             std::to_string(100000 + Below(900000)) + "\n";
    out += "M3  - Article\nDB  - Scopus\nLA  - English\n";
    const int references = 30 + Below(21);  // 40 on average
    out += "N1  - References: " + Reference() + "; \n";
    for (int i = 1; i < references - 1; ++i) out += Reference() + "; \n";
    out += Reference() + "\n";
    out += "UR  - https://www.scopus.com/inward/record.uri?eid=2-s2.0-" +
           std::to_string(84900000000LL + n) + "&partnerID=40&md5=0123456789abcdef\n";
    out += "ER  - \n\n";
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  std::string Word() {
    static const char* const kWords[] = {
        "analysis", "of",      "the",      "spectra",  "citation", "network", "evolution",
        "model",    "data",    "river",    "forest",   "carbon",   "review",  "systematic",
        "field",    "effects", "exposure", "growth",   "policy",   "urban",   "learning",
        "and",      "in",      "with",     "dynamics", "impact",   "species", "water"};
    return kWords[Below(static_cast<int>(std::size(kWords)))];
  }

  std::string Words(int n) {
    std::string s = Word();
    for (int i = 1; i < n; ++i) s += " " + Word();
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
  }

  std::string Text(int length) {
    std::string s;
    while (static_cast<int>(s.size()) < length) s += Words(6 + Below(12)) + ". ";
    s.resize(static_cast<size_t>(length));
    while (!s.empty() && s.back() == ' ') s.back() = '.';
    return s;
  }

  std::string Person() {
    static const char* const kNames[] = {"Smith",     "Garcia",      "Nagy",   "Kiss",     "Wang",
                                         "Müller",    "Rossi",       "Silva",  "Kowalski", "Tanaka",
                                         "Ruiz-Feal", "Best-Rowden", "Dubois", "Okafor"};
    std::string name = kNames[Below(static_cast<int>(std::size(kNames)))];
    name += ", ";
    name += static_cast<char>('A' + Below(26));
    name += ".";
    if (Below(2)) {
      name += static_cast<char>('A' + Below(26));
      name += ".";
    }
    return name;
  }

  std::string Address() {
    return "Department of " + Words(2) + ", University of " + Words(1) + ", " +
           std::to_string(1 + Below(200)) + " " + Words(1) + " Road, " + Words(1) + ", " + Words(1);
  }

  std::string Journal() { return "Journal of " + Words(2 + Below(3)); }

  // "Brunelli, R., Falavigna, D., Person identification (1995) IEEE Trans.
  // PAMI, 12 (10), pp. 955-966"; now and then without a year, with "(n.d.)"
  // or with a second pair of brackets.
  std::string Reference() {
    std::string r = Person();
    const int coauthors = Below(4);
    for (int i = 0; i < coauthors; ++i) r += ", " + Person();
    r += ", " + Words(4 + Below(8));
    const int kind = Below(40);
    if (kind == 0) {
      r += " (n.d.)";
    } else if (kind == 1) {
      r += ", Available at: https://example.org/report";
    } else {
      const int year = Below(10) == 0 ? 1800 + Below(100) : 1900 + Below(121);
      r += " (" + std::to_string(year) + ")";
    }
    r += " " + Journal() + ", " + std::to_string(1 + Below(90)) + " (" +
         std::to_string(1 + Below(12)) + "), pp. " + std::to_string(1 + Below(900)) + "-" +
         std::to_string(901 + Below(90));
    return r;
  }

  std::mt19937 random_;
};

uint64_t WriteExport(const fs::path& path, int papers) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) Die("cannot create " + path.string());
  ExportWriter writer(20260101);
  std::string chunk;
  uint64_t bytes = 0;
  for (int n = 1; n <= papers; ++n) {
    writer.Paper(n, chunk);
    if (chunk.size() > (1 << 20) || n == papers) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) Die("write failed");
      bytes += chunk.size();
      chunk.clear();
    }
  }
  if (std::fclose(out) != 0) Die("write failed");
  return bytes;
}

// ---------------------------------------------------------------------------
// The run and the copies.

double SyncSeconds() {
  const auto start = std::chrono::steady_clock::now();
  sync();
  return Seconds(start);
}

struct RunResult {
  double seconds = 0;  // until the program ended
  double synced = 0;   // until its bytes were on the disk
  long peak_kib = 0;   // maximum resident size, from /usr/bin/time
};

// Runs refyears in `dir` under /usr/bin/time with `keys` on its standard input.
RunResult RunProgram(const std::string& refyears, const fs::path& dir, const std::string& keys) {
  const fs::path memory_file = dir.parent_path() / (dir.filename().string() + ".time");
  const bench::Ran ran =
      bench::Run({.argv = {"/usr/bin/time", "-f", "%M", "-o", memory_file.string(), refyears},
                  .dir = dir,
                  .input = &keys,
                  .quiet_out = true});
  RunResult result;
  result.seconds = ran.seconds;
  result.synced = result.seconds + SyncSeconds();
  if (!ran.ok()) {
    Die("refyears ended with status " + std::to_string(ran.status) + " in " + dir.string() +
        " (is /usr/bin/time installed?)");
  }
  FILE* memory = std::fopen(memory_file.c_str(), "r");
  if (memory == nullptr || std::fscanf(memory, "%ld", &result.peak_kib) != 1) {
    Die("no peak memory in " + memory_file.string());
  }
  std::fclose(memory);
  fs::remove(memory_file);
  return result;
}

std::vector<fs::path> FilesLeft(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename() != "scopus.ris") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

uint64_t BytesOf(const std::vector<fs::path>& files) {
  uint64_t bytes = 0;
  for (const auto& file : files) bytes += fs::file_size(file);
  return bytes;
}

struct CopyResult {
  double seconds = 0;
  double synced = 0;
};

// `cat` of the run's files into one new file: the bytes the run wrote, read
// back (from the page cache while they fit) and written once more.
CopyResult CatCopy(const std::vector<fs::path>& files, const fs::path& target) {
  std::string command = "cat";
  for (const auto& file : files) command += " '" + file.string() + "'";
  command += " > '" + target.string() + "'";
  CopyResult result;
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) Die("cat copy failed: " + command);
  result.seconds = Seconds(start);
  result.synced = result.seconds + SyncSeconds();
  fs::remove(target);
  return result;
}

// Writes `bytes` bytes to a new file in 1 MiB sequential writes, with an
// fsync at the end when `to_disk`.
double PlainWrite(const fs::path& file, uint64_t bytes, bool to_disk) {
  std::vector<char> buffer(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Die("cannot create " + file.string());
  for (uint64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
    if (write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) Die("plain write failed");
    left -= n;
  }
  if (to_disk && fsync(fd) != 0) Die("fsync failed");
  close(fd);
  const double seconds = Seconds(start);
  fs::remove(file);
  sync();
  return seconds;
}

// The wait before each timed part when --settle does not set it: none below
// this size, where the effect was not seen.
constexpr int kSettleFromPapers = 100'000;
constexpr int kSettleSeconds = 20;

// Writes out what is dirty and waits, so that each timed part starts in the
// same state of memory.
void Settle(int seconds) {
  sync();
  if (seconds > 0) sleep(static_cast<unsigned>(seconds));
}

// Removes what a run left, so that the next run creates every file anew.
void RemoveOutputs(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() != "scopus.ris") fs::remove_all(entry.path());
  }
}

uint64_t FreeBytes(const fs::path& dir) {
  struct statvfs vfs;
  if (statvfs(dir.c_str(), &vfs) != 0) return 0;
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

// One round at one size: every figure of a row of the tables.
struct Round {
  double run = 0, cat = 0, plain = 0;                       // until each returned
  double run_synced = 0, cat_synced = 0, plain_synced = 0;  // onto the disk
};

}  // namespace

int main(int argc, char** argv) {
  std::string refyears = (fs::path(argv[0]).parent_path() / "refyears").string();
  bool keep = false;
  bool cat = true;
  int repeat = 3;
  int settle = -1;  // seconds; -1: by size
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--refyears" && i + 1 < argc) {
      refyears = argv[++i];
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--no-cat") {
      cat = false;
    } else if (arg == "--settle" && i + 1 < argc) {
      settle = std::max(0, std::atoi(argv[++i]));
    } else {
      sizes.push_back(std::atoi(arg.c_str()));
    }
  }
  if (sizes.empty()) sizes = {1000, 10000, 50000};
  if (access(refyears.c_str(), X_OK) != 0) Die("no refyears at " + refyears);
  if (access("/usr/bin/time", X_OK) != 0) Die("no /usr/bin/time (Debian package time)");
  refyears = fs::absolute(refyears).string();

  const std::string settling = settle >= 0 ? std::to_string(settle) + " s"
                                           : std::to_string(kSettleSeconds) + " s from " +
                                                 std::to_string(kSettleFromPapers) + " papers";
  std::printf(
      "scale_bench: %s, keys \"\\r\" (years 0 to the current one), medians of %d, "
      "settle %s\n\n",
      refyears.c_str(), repeat, settling.c_str());
  std::string timed, synced;
  int previous_papers = 0;
  double previous_run = 0;
  for (int papers : sizes) {
    const fs::path dir = fs::absolute("scale-" + std::to_string(papers));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // About 90 KB on disk per paper (the staging table alone takes 1 KB per
    // line of the export), and as much again for the copy.
    const uint64_t needed = static_cast<uint64_t>(papers) * (cat ? 200'000 : 110'000);
    if (FreeBytes(dir) < needed) {
      Die("not enough disk space for " + std::to_string(papers) + " papers: " + Megabytes(needed) +
          " needed, " + Megabytes(FreeBytes(dir)) + " free");
    }
    const uint64_t export_bytes = WriteExport(dir / "scopus.ris", papers);
    std::vector<Round> rounds;
    uint64_t written = 0;
    long peak_kib = 0;
    const int wait = settle >= 0 ? settle : (papers >= kSettleFromPapers ? kSettleSeconds : 0);
    for (int r = 0; r < repeat; ++r) {
      RemoveOutputs(dir);
      Settle(wait);
      Round round;
      const RunResult run = RunProgram(refyears, dir, "\r");
      round.run = run.seconds;
      round.run_synced = run.synced;
      peak_kib = std::max(peak_kib, run.peak_kib);
      const std::vector<fs::path> files = FilesLeft(dir);
      written = BytesOf(files);
      if (cat) {
        Settle(wait);
        const CopyResult copy = CatCopy(files, dir.parent_path() / "cat-copy.bin");
        round.cat = copy.seconds;
        round.cat_synced = copy.synced;
      }
      // The plain writes start as the run did, with the run's files gone: a
      // write into a page cache full of clean pages (the run's files, kept)
      // was 2.6 times as fast here as one into memory just freed (18 GB in
      // 26 s against 67 s). The last round of the last size keeps its files
      // when --keep asks for them, and its plain writes are timed beside them.
      if (!(keep && r == repeat - 1 && papers == sizes.back())) RemoveOutputs(dir);
      Settle(wait);
      round.plain = PlainWrite(dir.parent_path() / "plain-write.bin", written, false);
      Settle(wait);
      round.plain_synced = PlainWrite(dir.parent_path() / "plain-write.bin", written, true);
      rounds.push_back(round);
    }
    auto median = [&](auto figure) {
      std::vector<double> values;
      for (const Round& round : rounds) values.push_back(figure(round));
      return Median(values);
    };
    // Without the cat copy its columns show a dash.
    auto figure = [&](const char* format, double value, bool shown) {
      char text[32];
      std::snprintf(text, sizeof text, format, value);
      return std::string(shown ? text : "–");
    };
    const auto median_of = [&](double Round::*part) {
      return median([part](const Round& r) { return r.*part; });
    };
    const auto ratio_of = [&](double Round::*part, double Round::*base) {
      return median([part, base](const Round& r) { return r.*part / r.*base; });
    };
    // The time a paper adds from the size before: the run's fixed cost (its
    // start, the table of cited years, the first touch of its buffers) drops
    // out, which leaves what grows with the export.
    const double run = median_of(&Round::run);
    const bool added_shown = previous_papers > 0 && papers > previous_papers;
    const double added =
        added_shown ? (run - previous_run) / (papers - previous_papers) * 1e6 : 0.0;
    previous_papers = papers;
    previous_run = run;
    char row[512];
    std::snprintf(
        row, sizeof row,
        "| %d | %s | %s | %.2f s | %s | %.2f s | %s | %.2f | %.1f µs | %s | %.1f µs | %.1f MiB |\n",
        papers, Megabytes(export_bytes).c_str(), Megabytes(written).c_str(), run,
        figure("%.2f s", median_of(&Round::cat), cat).c_str(), median_of(&Round::plain),
        figure("%.2f", ratio_of(&Round::run, &Round::cat), cat).c_str(),
        ratio_of(&Round::run, &Round::plain), run / papers * 1e6,
        figure("%.1f µs", added, added_shown).c_str(), median_of(&Round::plain) / papers * 1e6,
        peak_kib / 1024.0);
    timed += row;
    std::snprintf(row, sizeof row, "| %d | %.2f s | %s | %.2f s | %s | %.2f |\n", papers,
                  median_of(&Round::run_synced),
                  figure("%.2f s", median_of(&Round::cat_synced), cat).c_str(),
                  median_of(&Round::plain_synced),
                  figure("%.2f", ratio_of(&Round::run_synced, &Round::cat_synced), cat).c_str(),
                  ratio_of(&Round::run_synced, &Round::plain_synced));
    synced += row;
    std::fprintf(stderr, "scale_bench: %d papers done\n", papers);
    if (!keep || papers != sizes.back()) fs::remove_all(dir);
  }
  std::printf("Until each returns (the bytes may still be in the page cache):\n\n");
  std::printf(
      "| Papers | Export | Written | Run | cat copy | 1 MiB write | Run / cat | "
      "Run / write | Per paper | Per added paper | Write per paper | Peak memory |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n%s\n", timed.c_str());
  std::printf("Onto the disk (sync after the run and the cat, fsync of the write):\n\n");
  std::printf("| Papers | Run | cat copy | 1 MiB write | Run / cat | Run / write |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n%s", synced.c_str());
  return 0;
}
