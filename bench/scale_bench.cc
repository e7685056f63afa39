// The whole program at scale: exports of 1,000, 10,000 and 50,000 papers in
// the form of real Scopus exports (about 40 references each, abstracts of 500
// to 3,000 characters, authors, addresses, keywords and notes), each run by
// the refyears executable with its keys piped in, and timed against a plain
// sequential write of as many bytes as the run left on disk, in the same
// folder and, like the run, without fsync. The dirty pages of whatever came
// before are written out (sync) ahead of each timed part, so that neither
// pays for the other's writes.
//
//   scale_bench [--refyears PATH] [--repeat N] [--sync] [--keep] [PAPERS...]
//
// Run in a scratch folder: it writes one folder per size there and removes it
// before the next (--keep leaves the last one). refyears is looked for next to
// the benchmark unless --refyears names it. Each size is run N times (3 by
// default), each run in a folder holding only the export, and each followed
// by its copy; the table gives the medians. With --sync both timings include
// getting the bytes onto the disk: sync after the run, fsync of the copy.
// Prints a Markdown table.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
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

namespace {

namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "scale_bench: %s\n", what.c_str());
  std::exit(2);
}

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
    if (Below(3) == 0) out += "N1  - Funding details: National Science Foundation, NSF, " +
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
    static const char* const kNames[] = {"Smith", "Garcia", "Nagy",   "Kiss",    "Wang",
                                         "Müller", "Rossi", "Silva",  "Kowalski", "Tanaka",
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
           std::to_string(1 + Below(200)) + " " + Words(1) + " Road, " + Words(1) + ", " +
           Words(1);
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
// The run and the copy.

struct RunResult {
  double seconds = 0;
  long peak_kib = 0;  // ru_maxrss of the child
};

RunResult RunProgram(const std::string& refyears, const fs::path& dir, const std::string& keys,
                     bool to_disk) {
  int in[2];
  if (pipe(in) != 0) Die("pipe failed");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(refyears.c_str(), refyears.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  if (write(in[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    Die("cannot pipe the keys");
  }
  close(in[1]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) Die("wait failed");
  if (to_disk) sync();
  RunResult result;
  result.seconds = Seconds(start);
  result.peak_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Die("refyears ended with status " + std::to_string(status) + " in " + dir.string());
  }
  return result;
}

uint64_t BytesLeft(const fs::path& dir) {
  uint64_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename() != "scopus.ris") {
      bytes += entry.file_size();
    }
  }
  return bytes;
}

// Writes `bytes` bytes to a new file in 1 MiB sequential writes, with an
// fsync at the end when `to_disk`.
double PlainCopy(const fs::path& file, uint64_t bytes, bool to_disk) {
  std::vector<char> buffer(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Die("cannot create " + file.string());
  for (uint64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
    if (write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) Die("copy write failed");
    left -= n;
  }
  if (to_disk && fsync(fd) != 0) Die("fsync failed");
  close(fd);
  const double seconds = Seconds(start);
  fs::remove(file);
  return seconds;
}

// Removes what a run left, so that the next run creates every file anew.
void RemoveOutputs(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() != "scopus.ris") fs::remove_all(entry.path());
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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

}  // namespace

int main(int argc, char** argv) {
  std::string refyears = (fs::path(argv[0]).parent_path() / "refyears").string();
  bool keep = false;
  int repeat = 3;
  bool to_disk = false;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--refyears" && i + 1 < argc) {
      refyears = argv[++i];
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--sync") {
      to_disk = true;
    } else if (arg == "--keep") {
      keep = true;
    } else {
      sizes.push_back(std::atoi(arg.c_str()));
    }
  }
  if (sizes.empty()) sizes = {1000, 10000, 50000};
  if (access(refyears.c_str(), X_OK) != 0) Die("no refyears at " + refyears);
  refyears = fs::absolute(refyears).string();

  std::printf("scale_bench: %s, keys \"\\r\" (years 0 to the current one), %s\n\n",
              refyears.c_str(), to_disk ? "onto the disk (sync, fsync)" : "without fsync");
  std::printf("| Papers | Export | Written | Run | Copy | Run / copy | Per paper | Peak memory |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (int papers : sizes) {
    const fs::path dir = fs::absolute("scale-" + std::to_string(papers));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // About 90 KB on disk per paper (the staging table alone takes 1 KB per
    // line of the export), and as much again for the copy.
    const uint64_t needed = static_cast<uint64_t>(papers) * 200'000;
    if (FreeBytes(dir) < needed) {
      Die("not enough disk space for " + std::to_string(papers) + " papers: " +
          Megabytes(needed) + " needed, " + Megabytes(FreeBytes(dir)) + " free");
    }
    const uint64_t export_bytes = WriteExport(dir / "scopus.ris", papers);
    std::vector<double> runs, copies;
    uint64_t written = 0;
    long peak_kib = 0;
    for (int r = 0; r < repeat; ++r) {
      RemoveOutputs(dir);
      sync();
      const RunResult run = RunProgram(refyears, dir, "\r", to_disk);
      written = BytesLeft(dir);
      peak_kib = std::max(peak_kib, run.peak_kib);
      sync();
      runs.push_back(run.seconds);
      copies.push_back(PlainCopy(dir / "plain-copy.bin", written, to_disk));
    }
    const double run = Median(runs), copy = Median(copies);
    std::printf("| %d | %s | %s | %.2f s | %.2f s | %.2f | %.1f µs | %.1f MiB |\n", papers,
                Megabytes(export_bytes).c_str(), Megabytes(written).c_str(), run, copy,
                run / copy, run / papers * 1e6, peak_kib / 1024.0);
    std::fflush(stdout);
    if (!keep || papers != sizes.back()) fs::remove_all(dir);
  }
  return 0;
}
