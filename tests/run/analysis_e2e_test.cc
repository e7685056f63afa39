// A whole run on real exports: the year series and the result table agree
// with counts, medians and ranks made independently from the `cr` table the
// run leaves (read by python3-dbfread), and the index on the negated count
// walks in the order of the ranks (read by Perl XBase).
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_tables.h"
#include "support/support.h"

namespace refyears::testing {
namespace {

// Prints, from cr.dbf alone, the rows rpys.dbf and median.dbf must hold:
// "rpys|<rpy>|<rpys>" for the whole series and
// "median|<rpy>|<rpys>|<median>|<quantile>" for the years of the range, each
// field as its stored text. Arguments: the initial and the last year.
constexpr const char* kIndependentAnalysis = R"(
import sys
from collections import Counter
from decimal import Decimal, ROUND_HALF_UP
import dbfread

byear, eyear = int(sys.argv[1]), int(sys.argv[2])
tally = Counter()
for row in dbfread.DBF('cr.dbf', raw=True):
    text = row['RPY'].decode('ascii').strip()
    year = int(text) if text else 0
    if year != 0:
        tally[year] += 1
series = []
if tally:
    first = min(tally) // 100 * 100
    series = [(year, tally[year]) for year in range(first, max(tally) + 1)]
n = len(series)
count = lambda j: series[j][1] if j < n else 0
medians = [None if k < 2 else series[k][1] - sorted(count(j) for j in range(k - 2, k + 3))[2]
           for k in range(n)]
for year, c in series:
    print('rpys|%5d|%9d' % (year, c))
kept = [(year, c, m) for (year, c), m in zip(series, medians) if byear <= year <= eyear]
ranked = sorted(range(len(kept)), key=lambda i: (-kept[i][1], i))
quantile = {}
for rank, i in enumerate(ranked, start=1):
    value = Decimal(100 * (len(kept) - rank) + 50) / Decimal(len(kept))
    quantile[i] = '%7s' % value.quantize(Decimal('0.01'), rounding=ROUND_HALF_UP)
for i, (year, c, m) in enumerate(kept):
    print('median|%5d|%9d|%9s|%s' % (year, c, '' if m is None else m, quantile[i]))
print('order|' + ' '.join(str(i + 1) for i in ranked))
)";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

TEST(AnalysisEndToEnd, ResultsAgreeWithCountsMadeFromCr) {
  REFYEARS_REQUIRE_CORPUS();
  const struct {
    const char* exp;
    const char* keys;  // typed into the year-range form
    int byear;
  } cases[] = {
      // Four digits fill the first field and move to the second; Enter ends the form.
      {"scopus4histcite_2020.ris", "1950\r", 1950},
      {"mergesr_2022.ris", "\r\r", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exp);
    ScratchDir dir;
    WriteFile(dir.File("scopus.ris"), ReadFile(CorpusDir() + "/" + c.exp));
    const ProcessResult run = RunRefyears(dir.path(), c.keys);
    ASSERT_EQ(run.exit_code, 0) << run.err;

    WriteFile(dir.File("independent.py"), kIndependentAnalysis);
    const int eyear = CurrentYear();
    const ProcessResult python = Shell(
        "/usr/bin/python3 independent.py " + std::to_string(c.byear) + " " + std::to_string(eyear),
        dir.path());
    ASSERT_EQ(python.exit_code, 0) << python.err;
    const std::vector<std::string> expected = Lines(python.out);

    std::vector<std::string> actual;
    for (const auto& row : ReadDbf(dir.File("rpys.dbf")).rows) {
      actual.push_back("rpys|" + row[0] + "|" + row[1]);
    }
    const size_t series = actual.size();
    for (const auto& row : ReadDbf(dir.File("median.dbf")).rows) {
      actual.push_back("median|" + row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3]);
    }
    // The walk of rpys.ntx gives the record numbers in rank order.
    std::string order = "order|";
    for (const auto& [key, recno] : WalkIndex(dir, "rpys.ntx")) {
      order += (order.size() > 6 ? " " : "") + std::to_string(recno);
    }
    actual.push_back(order);

    EXPECT_GT(series, 50u) << "the export cites years over more than half a century";
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "line " << i;
  }
}

}  // namespace
}  // namespace refyears::testing
