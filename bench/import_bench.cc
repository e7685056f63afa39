// How fast the import runs: an export of 10,000 papers with 40 cited
// references each (and an abstract of two pieces, authors, addresses and
// keywords) is written to a temporary folder and imported, step by step with
// the time of each step, and then once more through SCOPUS as a whole.
//
//   import_bench [papers] [references per paper]
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "console/output.h"
#include "import/abstract_export.h"
#include "import/import_tables.h"
#include "import/normaliser.h"
#include "import/record_parser.h"
#include "run/alternate_lines.h"
#include "run/scopus.h"
#include "storage/layouts.h"
#include "storage/workareas.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::Seconds;

// A Scopus export in the layout of the exports up to 2022; returns its size.
size_t WriteExport(const std::string& path, long papers, long references) {
  std::ofstream out(path, std::ios::binary);
  // The phrase has 36 characters, so 42 repeats give 1512. The paper number added below makes each
  // abstract different.
  std::string abstract;
  while (abstract.size() < 1500) abstract += "Reference publication year analysis ";
  size_t bytes = 0;
  std::string record;
  for (long p = 1; p <= papers; ++p) {
    const std::string n = std::to_string(p);
    // Assignment starts the record afresh. Publication years cycle through 1980 to 2019: paper 39
    // gets 2019 and paper 40 is back at 1980.
    record = "TY  - JOUR\nTI  - A study of citations number " + n +
             "\nT2  - Scientometrics\nJ2  - Scientometrics\nVL  - 12\nIS  - 3\nSP  - 101\n"
             "EP  - 120\nPY  - " +
             std::to_string(1980 + p % 40) + "\nDO  - 10.1007/s11192-" + n +
             "\nSN  - 01389130 (ISSN) \nAU  - Kiss, A.\nAU  - Nagy, B.\nAU  - Ruiz-Feal, I.\n"
             "AD  - Dept of Information Science, University of Somewhere, 1 Main Street, "
             "Budapest, Hungary\nAD  - Institute B, University C, Madrid, Spain\nAB  - " +
             abstract + n +
             "\nKW  - Bibliometrics\nKW  - Citation analysis\nKW  - RPYS\nN1  - Cited By :" + n +
             "\nN1  - Export Date: 3 July 2020\nLA  - English\nN1  - Correspondence Address: "
             "Kiss, A.; Dept of Information Science\nN1  - References: ";
    for (long r = 1; r <= references; ++r) {
      // Each tenth reference has a single, hyphenated author and the rest have two, so 40
      // references include 4 of the first kind.
      record += (r % 10 == 0 ? "Best-Rowden, L., " : "Smith, J., Doe, A., ");
      // Cited years run from 1900 to 2019 and shift with the paper: reference 1 of paper 1 is
      // dated 1902, reference 1 of paper 2 is dated 1903.
      record += "Title of the cited work " + std::to_string(r) + " (" +
                std::to_string(1900 + (p + r) % 120) + ") Journal of Cited Works, 12 (3), pp. 1-10";
      // The last reference ends without a semicolon, and its line break puts the UR tag on a line
      // of its own.
      record += r < references ? "; \n" : "\n";
    }
    record += "UR  - https://www.scopus.com/inward/record.uri?eid=" + n + "\nER  - \n\n";
    out << record;
    bytes += record.size();
  }
  // The stream closes as the function returns, so the export is complete on disk before the first
  // step opens it.
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace refyears;
  // atol gives 0 for text that is not a number, which leaves an export without papers.
  const long papers = argc > 1 ? std::atol(argv[1]) : 10000;
  const long references = argc > 2 ? std::atol(argv[2]) : 40;

  // A writable array, since mkdtemp replaces the X characters in place. The path is absolute, so
  // it still names the folder after the process has left it.
  char folder[] = "/tmp/refyears-import-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::filesystem::path previous = std::filesystem::current_path();
  // The steps work with plain file names, so they read and write in this folder. The export is
  // written before the clock starts.
  std::filesystem::current_path(folder);

  const size_t bytes = WriteExport("scopus.ris", papers, references);

  auto start = Clock::now();
  SetConsole(false);
  NormaliseExport();
  const double normalise = Seconds(start);

  start = Clock::now();
  SetUpImportTables("scopus.txt");
  // LASTREC counts the selected area, so the select has to come first; both calls fall within the
  // load time.
  DBSELECTAREA(area::kStaging);
  const long staging_records = static_cast<long>(LASTREC());
  const double load = Seconds(start);

  start = Clock::now();
  ParseRecords();
  DBSELECTAREA(area::kReferences);
  const long cited = static_cast<long>(LASTREC());
  const double parse = Seconds(start);

  start = Clock::now();
  AlternateLines abstract_lines;
  ExportAbstracts(abstract_lines);
  // Closing the tables is charged to the abstract step. It also has to happen before the run
  // below, which would otherwise start with the tables of the separate steps still open.
  DBCLOSEALL();
  const double abstracts = Seconds(start);

  start = Clock::now();
  // Runs in the same folder, after the separate steps, so it starts with whatever files they left
  // there.
  SCOPUS();
  const double whole = Seconds(start);

  std::printf("import_bench: %ld papers, %ld references each, %.1f MiB export\n", papers,
              references, bytes / 1048576.0);
  std::printf("  normaliser:        %6.2f s\n", normalise);
  std::printf("  staging load:      %6.2f s  (%ld records, with the table definitions)\n", load,
              staging_records);
  std::printf("  record parser:     %6.2f s  (%ld cited references)\n", parse, cited);
  std::printf("  abstract export:   %6.2f s\n", abstracts);
  // Sums the four timed steps, to be set against the single run on the next line; a gap between
  // them is work or savings outside the steps.
  std::printf("  steps together:    %6.2f s\n", normalise + load + parse + abstracts);
  std::printf("  SCOPUS as a whole: %6.2f s\n", whole);

  // Leaves the folder before deleting it, so the process does not end up in a directory that no
  // longer exists.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return 0;
}
