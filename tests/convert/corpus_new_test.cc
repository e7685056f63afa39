// Every real export of today's kinds converts and runs end to end. What the
// input holds is counted independently, by Python's csv module and plain
// splits: the references of each file, and the year that the source gives
// for each (layout a: the first "(YYYY)"; b, c, d: the closing "(YYYY)"; Web
// of Science: the bare year field).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert/convert_run.h"

namespace refyears::testing {
namespace {

// Prints "refs N", "counts N" (records with a citation count) and one
// "year Y" line per reference whose source gives a year.
constexpr const char* kSourceFigures = R"(
import csv, re, sys
csv.field_size_limit(1 << 30)
path = sys.argv[1]
year_last = re.compile(r'\((\d{4})\)\s*\.?\s*$')
year_any = re.compile(r'\((\d{4})[a-z]?\)')
bare = re.compile(r'^[^,0-9]+ ((?:[A-Z][a-z]?\.|-)+|[A-Z]{1,3}(?:-[A-Z]{1,3})?|(?:[A-Z]\. ?)+)$')
refs, counts, years = 0, 0, []
def year_ok(y):
    return 1000 <= int(y) <= 2100
if path.endswith('.csv'):
    layout = re.search(r'_scopus_([abcd])', path).group(1)
    with open(path, encoding='utf-8-sig', newline='') as f:
        for row in csv.DictReader(f):
            if row.get('Cited by', '').strip().isdigit():
                counts += 1
            cell = ' '.join((row.get('References') or '').split('\n')).replace('\r', ' ').strip()
            if cell == 'NA':
                continue
            pieces = [p.strip() for p in cell.split('; ') if p.strip()]
            if layout == 'c':
                whole = [p for p in pieces if not bare.match(p)]
                refs += len(whole) + (1 if pieces and bare.match(pieces[-1]) else 0)
                pieces = whole
            else:
                refs += len(pieces)
            for p in pieces:
                m = year_any.search(p) if layout == 'a' else year_last.search(p)
                if m and year_ok(m.group(1)):
                    years.append(m.group(1))
else:
    text = open(path, encoding='utf-8-sig', newline='').read()
    lines = text.replace('\r\n', '\n').split('\n')
    items = []
    if lines[0].startswith('PT\t'):
        header = lines[0].split('\t')
        cr, tc = header.index('CR'), header.index('TC')
        for line in lines[1:]:
            cells = line.split('\t')
            if len(cells) <= cr:
                continue
            items += [p.strip() for p in cells[cr].split('; ') if p.strip()]
            counts += cells[tc].strip().isdigit()
    else:
        tag = ''
        for line in lines:
            if line[:2].strip() and line[2:3] in (' ', ''):
                tag = line[:2]
                if tag == 'TC' and line[3:].strip().isdigit():
                    counts += 1
            if tag == 'CR' and line[3:].strip():
                items.append(line[3:].strip())
    refs = len(items)
    for item in items:
        fields = item.split(', ')
        for f in fields[:2]:
            if re.fullmatch(r'\d{4}', f) and year_ok(f):
                years.append(f)
                break
print('refs', refs)
print('counts', counts)
for y in years:
    print('year', y)
)";

struct SourceFigures {
  long refs = 0;
  long counts = 0;
  std::map<int, long> years;
  long with_year = 0;
};

SourceFigures Figures(const std::string& path, const std::string& dir) {
  WriteFile(dir + "/figures.py", kSourceFigures);
  ProcessResult run = Shell("python3 figures.py '" + path + "'", dir);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  SourceFigures figures;
  std::istringstream in(run.out);
  std::string key;
  long value;
  while (in >> key >> value) {
    if (key == "refs") figures.refs = value;
    if (key == "counts") figures.counts = value;
    if (key == "year") {
      ++figures.years[static_cast<int>(value)];
      ++figures.with_year;
    }
  }
  return figures;
}

std::vector<std::string> CorpusNewFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusNewDir(), error)) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".csv") || name.ends_with(".txt")) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) files.push_back("");
  return files;
}

class CorpusNew : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusNew, ConvertsAndRunsWithEveryReferenceAndItsYear) {
  if (GetParam().empty()) GTEST_SKIP() << "no folder of today's exports at " << CorpusNewDir();
  ScratchDir dir;
  const std::string input = CorpusNewDir() + "/" + GetParam();
  ProcessResult convert = RunConvert(dir.path(), {input});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  RunTables tables = RunAndRead(dir.path());
  SourceFigures source = Figures(input, dir.path());

  // Every reference of the input is written (or went with a dropped duplicate
  // paper), and the run reads every one it was given as a row of its own. In
  // layouts b, c and d a reference may hold "; " and is then written as one:
  // there every piece that ends in "(YYYY)" ends one reference with that year.
  long written = SummaryFigure(convert.err, "references written");
  long with_duplicates = std::max(0L, SummaryFigure(convert.err, "references)"));
  EXPECT_EQ(static_cast<long>(tables.cr.size()), written);
  bool scopus_csv = GetParam().ends_with(".csv");
  bool only_classic = convert.err.find(", layout a:") != std::string::npos;
  if (scopus_csv && !only_classic) {
    EXPECT_LE(written + with_duplicates, source.refs) << convert.err;
    long dated = std::count_if(tables.cr.begin(), tables.cr.end(),
                               [](const CitedRow& row) { return row.rpy != 0; });
    if (with_duplicates == 0 && GetParam().find("_scopus_a") == std::string::npos) {
      EXPECT_EQ(dated, source.with_year);
    }
  } else {
    EXPECT_EQ(written + with_duplicates, source.refs) << convert.err;
  }

  // No reference line of the output is cut by the run's normaliser (900
  // bytes or more) or ends its list early (a "-" as its fifth byte).
  std::string ris = ReadFile(dir.File("scopus.ris"));
  bool in_list = false;
  size_t long_lines = 0, list_enders = 0;
  for (size_t at = 0; at < ris.size();) {
    size_t end = ris.find('\n', at);
    if (end == std::string::npos) end = ris.size();
    std::string_view line(ris.data() + at, end - at);
    at = end + 1;
    bool tag = line.size() >= 5 && line[4] == '-';  // what ends the run's list
    if (line.starts_with("N1  - References: ")) in_list = true;
    if (!in_list) continue;
    if (line.size() >= 900) ++long_lines;
    if (tag && !line.starts_with("N1  - References: ")) {
      in_list = false;
      if (!line.starts_with("UR  - ") && !line.starts_with("ER  - ")) ++list_enders;
    }
  }
  EXPECT_EQ(long_lines, 0u);
  EXPECT_EQ(list_enders, 0u);

  // The run's year equals the source's for at least 99 % of the references
  // that have one (compared year by year, as counts).
  std::map<int, long> run_years;
  for (const CitedRow& row : tables.cr) {
    if (row.rpy != 0) ++run_years[row.rpy];
  }
  long matched = 0;
  for (const auto& [year, count] : source.years) matched += std::min(count, run_years[year]);
  // (The references of dropped duplicates are in the input's count, not the run's.)
  EXPECT_GE(matched * 100, (source.with_year - with_duplicates) * 99)
      << matched << " of " << source.with_year << " years matched";

  // tc is filled wherever the input has a citation count.
  long filled = std::count_if(tables.tc.begin(), tables.tc.end(),
                              [](const std::string& tc) { return !tc.empty(); });
  long duplicates = SummaryFigure(convert.err, "duplicates dropped");
  EXPECT_GE(filled, source.counts - duplicates);
  EXPECT_LE(filled, source.counts);
  std::cout << GetParam() << ": " << convert.err.substr(0, convert.err.find('\n'))
            << "; years matched " << matched << " of " << source.with_year << "\n";
}

INSTANTIATE_TEST_SUITE_P(Exports, CorpusNew, ::testing::ValuesIn(CorpusNewFiles()),
                         [](const auto& info) { return FileTestName(info.param); });

}  // namespace
}  // namespace refyears::testing
