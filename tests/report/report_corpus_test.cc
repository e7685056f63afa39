// Every real export of the corpus that has cited references gives a report
// whose rpys_series.csv agrees with a count made independently from the cr
// table of the run (python3-dbfread): the series, the five-year medians and
// deviations, and the range of the run's median table. Exports without
// references end with the message about them and exit code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "report/report_fixture.h"

namespace refyears::testing {
namespace {

namespace fs = std::filesystem;

// Prints the header and rows rpys_series.csv must begin with:
// year,ncr,median5,deviation,in_range; in_range from the years of median.dbf.
constexpr const char* kIndependentSeries = R"(
from collections import Counter
import dbfread
tally = Counter()
for row in dbfread.DBF('cr.dbf', raw=True):
    text = row['RPY'].decode('ascii').strip()
    year = int(text) if text else 0
    if year > 0:
        tally[year] += 1
kept = [int(r['RPY'].decode('ascii')) for r in dbfread.DBF('median.dbf', raw=True)]
low, high = (min(kept), max(kept)) if kept else (None, None)
print('year,ncr,median5,deviation,in_range', end='\r\n')
if tally:
    first = min(tally) // 100 * 100
    series = [tally[y] for y in range(first, max(tally) + 1)]
    n = len(series)
    count = lambda j: series[j] if j < n else 0
    for k, c in enumerate(series):
        year = first + k
        median = '' if k < 2 else str(sorted(count(j) for j in range(k - 2, k + 3))[2])
        deviation = '' if k < 2 else str(c - int(median))
        in_range = 1 if low is not None and low <= year <= high else 0
        print('%d,%d,%s,%s,%d' % (year, c, median, deviation, in_range), end='\r\n')
)";

std::vector<std::string> CorpusExports() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(CorpusDir(), ec)) {
    if (entry.path().extension() == ".ris") names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("");  // one case that says the corpus is absent
  return names;
}

class ReportCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(ReportCorpus, SeriesAgreesWithAnIndependentCountFromCr) {
  if (GetParam().empty()) GTEST_SKIP() << "no corpus at " << CorpusDir() << "; nothing to check";
  ScratchDir dir;
  fs::copy_file(CorpusDir() + "/" + GetParam(), dir.File("scopus.ris"));
  ASSERT_EQ(RunRefyears(dir.path(), "\r").exit_code, 0);
  WriteFile(dir.File("independent.py"), kIndependentSeries);
  const ProcessResult expected = Shell("/usr/bin/python3 independent.py", dir.path());
  ASSERT_EQ(expected.exit_code, 0) << expected.err;
  const ProcessResult report = RunReport(dir.path());
  if (expected.out.find("\r\n") == expected.out.size() - 2) {  // the header alone: no cited year
    EXPECT_EQ(report.exit_code, 1);
    EXPECT_NE(report.err.find("refyears-convert"), std::string::npos) << report.err;
    return;
  }
  ASSERT_EQ(report.exit_code, 0) << report.err;
  // The first five columns of every row.
  std::string actual;
  for (const auto& row : ReadCsv(dir.File("report/rpys_series.csv"))) {
    ASSERT_GE(row.size(), 5u);
    actual += row[0] + "," + row[1] + "," + row[2] + "," + row[3] + "," + row[4] + "\r\n";
  }
  EXPECT_EQ(actual, expected.out);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.empty() ? "absent" : info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Exports, ReportCorpus, ::testing::ValuesIn(CorpusExports()), TestName);

}  // namespace
}  // namespace refyears::testing
