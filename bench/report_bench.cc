// refyears-report at scale, side by side with the run that made its tables:
// scale_bench generates an export of N papers (about 40 references each, all
// distinct texts), runs refyears on it and keeps the folder; the report is then
// run on those tables once per --match mode. Time (medians) and peak memory of
// each, as a Markdown table.
//
// In each round, right after each report, a plain copy of the bytes that
// report read and wrote: the tables it reads (cr.dbf, ti.dbf, rpys.dbf,
// median.dbf) read once each and as many bytes as its folder holds written to
// one file, through a 1 MiB buffer, timed until it returns as the report is
// (neither syncs). The report's folder is removed before the copy, so that
// both write into the same state of memory. The ratios are taken inside each
// round; the table gives their medians.
//
//   report_bench [--scale-bench PATH] [--report PATH] [--repeat N] [PAPERS...]
//
// Run in a scratch folder. The two programs are looked for next to the
// benchmark unless named.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

using bench::Die;
using bench::Median;

// Runs argv in dir, capturing stdout; time and ru_maxrss of the child.
bench::Ran RunTimed(const std::vector<std::string>& argv, const fs::path& dir) {
  bench::Ran ran = bench::Run({.argv = argv, .dir = dir, .capture = true});
  if (!ran.ok()) {
    Die(argv[0] + " ended with status " + std::to_string(ran.status) + " in " + dir.string());
  }
  return ran;
}

// The run's time and peak memory from the row of scale_bench's first table
// (until each program returns): "| papers | export | written | run | ... |
// peak memory |", the peak memory last.
void ParseRunRow(const std::string& out, int papers, double* seconds, double* peak_mib) {
  const size_t row = out.find("\n| " + std::to_string(papers) + " |");
  if (row == std::string::npos) Die("no table from scale_bench:\n" + out);
  std::vector<std::string> cells;
  const size_t end = out.find('\n', row + 1);
  size_t at = row + 2;
  for (size_t next; (next = out.find('|', at)) != std::string::npos && next < end; at = next + 1) {
    cells.push_back(out.substr(at, next - at));
  }
  if (cells.size() < 10) Die("unexpected scale_bench row:\n" + out);
  *seconds = std::atof(cells[3].c_str());
  *peak_mib = std::atof(cells.back().c_str());
}

// The tables a report reads.
const char* const kReportReads[] = {"cr.dbf", "ti.dbf", "rpys.dbf", "median.dbf"};

uint64_t FolderBytes(const fs::path& dir) {
  uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

// Reads the report's tables in `dir` once each and writes `written` bytes to a
// new file there, through one 1 MiB buffer; the seconds it took, the file
// removed afterwards.
double PlainCopy(const fs::path& dir, uint64_t written) {
  std::vector<char> buffer(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  for (const char* table : kReportReads) {
    const int fd = open((dir / table).c_str(), O_RDONLY);
    if (fd < 0) Die("cannot read " + (dir / table).string());
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
  }
  const fs::path copy = dir / "plain-copy.bin";
  const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Die("cannot create " + copy.string());
  for (uint64_t left = written; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
    if (write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) Die("plain copy failed");
    left -= n;
  }
  close(fd);
  const double seconds = bench::Seconds(start);
  fs::remove(copy);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path here = fs::absolute(argv[0]).parent_path();
  std::string scale_bench = (here / "scale_bench").string();
  std::string report = (here / "refyears-report").string();
  int repeat = 3;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scale-bench" && i + 1 < argc) {
      scale_bench = argv[++i];
    } else if (arg == "--report" && i + 1 < argc) {
      report = argv[++i];
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      sizes.push_back(std::atoi(arg.c_str()));
    }
  }
  if (sizes.empty()) sizes = {10000, 50000};
  scale_bench = fs::absolute(scale_bench).string();
  report = fs::absolute(report).string();
  if (access(scale_bench.c_str(), X_OK) != 0) Die("no scale_bench at " + scale_bench);
  if (access(report.c_str(), X_OK) != 0) Die("no refyears-report at " + report);

  std::printf(
      "| Papers | References | Run | Run memory | Report (variants) | Report / run | "
      "Report memory | exact | none | Read + written | Plain copy | variants / copy | "
      "none / copy |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (int papers : sizes) {
    const fs::path scratch = fs::absolute("report-bench-" + std::to_string(papers));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const bench::Ran made = RunTimed({scale_bench, "--refyears", (here / "refyears").string(),
                                      "--repeat", "1", "--keep", std::to_string(papers)},
                                     scratch);
    double run_seconds = 0, run_mib = 0;
    ParseRunRow(made.out, papers, &run_seconds, &run_mib);
    const fs::path tables = scratch / ("scale-" + std::to_string(papers));
    double seconds[3] = {}, to_copy[3] = {};
    long peak[3] = {};
    uint64_t references = 0, moved = 0;
    std::vector<double> copies;
    const char* modes[3] = {"variants", "exact", "none"};
    for (const char* table : kReportReads) moved += fs::file_size(tables / table);
    const uint64_t read_bytes = moved;
    for (int m = 0; m < 3; ++m) {
      std::vector<double> times, ratios;
      for (int r = 0; r < repeat; ++r) {
        fs::remove_all(tables / "report");
        const bench::Ran t = RunTimed({report, "--match", modes[m]}, tables);
        times.push_back(t.seconds);
        peak[m] = std::max(peak[m], t.peak_kib);
        const size_t at = t.out.find("Cited references: ");
        if (at != std::string::npos)
          references = std::strtoull(t.out.c_str() + at + 18, nullptr, 10);
        const uint64_t written = FolderBytes(tables / "report");
        moved = read_bytes + written;
        fs::remove_all(tables / "report");
        const double copy = PlainCopy(tables, written);
        copies.push_back(copy);
        ratios.push_back(t.seconds / copy);
      }
      seconds[m] = Median(times);
      to_copy[m] = Median(ratios);
    }
    std::printf(
        "| %d | %llu | %.2f s | %.1f MiB | %.2f s | %.2f | %.1f MiB | %.2f s | %.2f s | %.1f MB | "
        "%.2f s | %.2f | %.2f |\n",
        papers, static_cast<unsigned long long>(references), run_seconds, run_mib, seconds[0],
        seconds[0] / run_seconds, peak[0] / 1024.0, seconds[1], seconds[2], moved / 1e6,
        Median(copies), to_copy[0], to_copy[2]);
    std::fflush(stdout);
    fs::remove_all(scratch);
  }
  return 0;
}
