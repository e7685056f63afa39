// Every file of the free sources' folder either converts and runs end to end
// or is refused with its reason. What a file holds is counted independently,
// by Python's json module and plain splits: its works, its references and
// the year of each (Crossref: "year", else the first "(YYYY)" of the
// unstructured text; OpenAlex: the cited work's "publication_year"; BibTeX
// as the tagged exports).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert/convert_run.h"

namespace refyears::testing {
namespace {

// Prints "works n", "refs n" and one "year y n" line per year found. Each reference raises refs,
// but a year is added only when one is found, so the year counts may sum to less than refs. In
// free text "(1999a)" gives 1999, while "(3020)" is passed over for the next token because years
// must lie in 1000 to 2100. Tagged references are searched in their first two comma-separated
// fields only, so "Smith J, 1999, NATURE" gives 1999 and a number further on is never taken for
// the year.
constexpr const char* kSourceFigures = R"(
import json, re, sys, collections
path = sys.argv[1]
cited_path = sys.argv[2] if len(sys.argv) > 2 else None
token = re.compile(r'\((\d{4})[a-z]?\)')
works, refs, years = 0, 0, []
def ok(y):
    return 1000 <= y <= 2100
def first_token(text):
    for m in token.finditer(text):
        if ok(int(m.group(1))):
            return int(m.group(1))
    return 0
if path.endswith('.json') or path.endswith('.jsonl'):
    data = json.load(open(path, encoding='utf-8'))
    if isinstance(data, dict):
        data = data.get('results') or data.get('items') or data['message']['items']
    cited = {}
    if cited_path:
        for line in open(cited_path, encoding='utf-8'):
            if line.strip():
                w = json.loads(line)
                number = re.search(r'[Ww](\d+)$', w['id']).group(1)
                cited.setdefault(number, w.get('publication_year'))
    for w in data:
        works += 1
        if 'referenced_works' in w:
            for i in w['referenced_works']:
                refs += 1
                y = cited.get(re.search(r'W(\d+)$', i).group(1))
                if y:
                    years.append(y)
        for r in w.get('reference', []):
            refs += 1
            y = int(r['year'][:4]) if r.get('year') else first_token(r.get('unstructured', ''))
            if y:
                years.append(y)
elif path.endswith('.bib'):
    text = open(path, encoding='utf-8-sig').read()
    works = len(re.findall(r'^@', text, re.M))
    for block in re.findall(r'\nCited-References = \{(.*?)\},\n', text, re.S):
        for line in block.split('\n'):
            line = line.strip()
            if not line:
                continue
            refs += 1
            fields = line.split(', ')
            for f in fields[:2]:
                if re.fullmatch(r'\d{4}', f) and ok(int(f)):
                    years.append(int(f))
                    break
    for block in re.findall(r'\nreferences=\{(.*?)\},\n', text, re.S):
        for ref in block.split('; '):
            refs += 1
            y = first_token(ref)
            if y:
                years.append(y)
else:
    tag = ''
    for line in open(path, encoding='utf-8-sig').read().split('\n'):
        if line[:2].strip() and line[2:3] in (' ', ''):
            tag = line[:2]
            if tag == 'PT':
                works += 1
        if tag == 'CR' and line[3:].strip():
            refs += 1
            for f in line[3:].strip().split(', ')[:2]:
                if re.fullmatch(r'\d{4}', f) and ok(int(f)):
                    years.append(int(f))
                    break
print('works', works)
print('refs', refs)
for y, n in sorted(collections.Counter(years).items()):
    print('year', y, n)
)";

// Cited works' records for the OpenAlex file, made by hand around IDs that its
// works cite (16, 11, 9, 4 and 4 times): the IDs in four of their forms, one
// work without a year. Every other cited ID stays unresolved.
constexpr const char* kCitedByHand =
    R"json({"id":"https://openalex.org/W2150220236","doi":"https://doi.org/10.1016/j.jbusres.2021.04.070","title":"How to conduct a bibliometric analysis: An overview and guidelines","publication_year":2021,"authorships":[{"author":{"display_name":"Naveen Donthu"}},{"author":{"display_name":"Satish Kumar"}}],"primary_location":{"source":{"display_name":"Journal of Business Research"}},"biblio":{"volume":"133","issue":null,"first_page":"285","last_page":"296"}}
{"id":"W2755950973","title":"bibliometrix: An R-tool for comprehensive science mapping analysis","publication_year":2017,"authorships":[{"author":{"display_name":"Massimo Aria"}},{"author":{"display_name":"Corrado Cuccurullo"}}],"primary_location":{"source":{"display_name":"Journal of Informetrics"}},"biblio":{"volume":"11","first_page":"959","last_page":"975"}}
{"id":"w3160856016","title":"The PRISMA 2020 statement (an updated guideline)","publication_year":2021,"authorships":[{"author":{"display_name":"Matthew J. Page"}}],"primary_location":{"source":{"display_name":"BMJ"}},"biblio":{"volume":"372","first_page":"n71"}}
{"id":"https://openalex.org/works/W2919115771","title":"Software survey: VOSviewer","publication_year":2010,"authorships":[{"author":{"display_name":"Nees Jan van Eck"}},{"author":{"display_name":"Ludo Waltman"}}],"primary_location":{"source":null},"biblio":{}}
{"id":"https://openalex.org/W3001491100","title":"A work without a year","publication_year":null}
)json";

// The map goes from a year to the number of references with it. References without a year count in
// refs but have no entry here.
struct SourceFigures {
  long works = 0;
  long refs = 0;
  std::map<int, long> years;
};

// Runs the script inside the scratch folder, so a bare name like cited.jsonl is found there. The
// arguments are wrapped in single quotes, which lets a path hold spaces but not a single quote. A
// failed run is reported with EXPECT, as ASSERT cannot be used in a function that returns a value;
// the figures then hold whatever was printed.
SourceFigures Figures(const std::string& dir, const std::vector<std::string>& args) {
  WriteFile(dir + "/figures.py", kSourceFigures);
  std::string command = "python3 figures.py";
  for (const std::string& arg : args) command += " '" + arg + "'";
  ProcessResult run = Shell(command, dir);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  SourceFigures figures;
  std::istringstream in(run.out);
  std::string key;
  while (in >> key) {
    long value = 0, count = 0;
    in >> value;
    // The number of values depends on the key: "works 12" has one, "year 2001 3" has two, and the
    // second is read only for that key. Leaving it unread would make the next pass take the 3 for
    // a key.
    if (key == "works") figures.works = value;
    if (key == "refs") figures.refs = value;
    if (key == "year" && in >> count) figures.years[static_cast<int>(value)] = count;
  }
  return figures;
}

// A sibling of the corpus folder, its name extended by a suffix, not a folder inside it.
std::string FreeDir() { return CorpusDir() + "-free"; }

// What each known file gives: refused (with a piece of the reason), or
// converted, the OpenAlex file with the hand-made cited records.
struct Expectation {
  // Matched as a substring of the converter's error output, so a distinctive part of the message
  // is enough.
  std::string refused;  // "" when the file converts
  bool with_cited = false;
};

// Holds only the files that need special treatment. A file without an entry is expected to convert
// with no further input, so a new export dropped into the folder is tested without a change here.
const std::map<std::string, Expectation>& Known() {
  static const std::map<std::string, Expectation> known = {
      {"lens_2024.csv", {"refused: a Lens.org export: its cited references are Lens IDs"}},
      {"openalex_api_works_2026.json", {"", /*with_cited=*/true}},
  };
  return known;
}

// With the error code a missing folder gives an empty listing instead of an exception. The empty
// name added then yields a single test that reports itself as skipped. Sorting is needed because
// the order of a directory listing is unspecified.
std::vector<std::string> FreeFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(FreeDir(), error)) {
    std::string name = entry.path().filename().string();
    if (name != "SOURCES.md") files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) files.push_back("");
  return files;
}

class FreeCorpus : public ::testing::TestWithParam<std::string> {};

// The converter and the script read the same input separately, and the run then reads the
// converter's output, so a reference lost in either step shows up as a difference from the
// script's figures.
TEST_P(FreeCorpus, ConvertsWithEveryReferenceAndItsYearOrIsRefused) {
  if (GetParam().empty()) GTEST_SKIP() << "no folder of free sources' exports at " << FreeDir();
  ScratchDir dir;
  const std::string input = FreeDir() + "/" + GetParam();
  Expectation expected;
  // Without an entry, expected keeps its defaults: no refusal and no cited records.
  if (auto found = Known().find(GetParam()); found != Known().end()) expected = found->second;

  if (expected.with_cited) {
    // Without the cited works' records the file cannot give a spectrum.
    ProcessResult bare = RunConvert(dir.path(), {input});
    EXPECT_EQ(bare.exit_code, 1);
    EXPECT_NE(bare.err.find("refused: OpenAlex works name their cited works by ID only"),
              std::string::npos)
        << bare.err;
    // The same scratch folder serves the conversion below, so this also shows that the output
    // checked later does not stem from the refused run.
    EXPECT_FALSE(FileExists(dir.File("scopus.ris")));
  }
  std::vector<std::string> args = {input};
  // Kept apart from args because the two programs take the cited records differently: the
  // converter after "--cited" and before the input, the script as its second argument.
  std::vector<std::string> figure_args = {input};
  if (expected.with_cited) {
    WriteFile(dir.File("cited.jsonl"), kCitedByHand);
    args = {"--cited", "cited.jsonl", input};
    figure_args.push_back("cited.jsonl");
  }
  ProcessResult convert = RunConvert(dir.path(), args);
  // A refused file ends here, before the script is run: there is no converted output to hold its
  // figures against.
  if (!expected.refused.empty()) {
    EXPECT_EQ(convert.exit_code, 1);
    EXPECT_NE(convert.err.find(expected.refused), std::string::npos) << convert.err;
    EXPECT_FALSE(FileExists(dir.File("scopus.ris")));
    return;
  }
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  SourceFigures source = Figures(dir.path(), figure_args);
  RunTables tables = RunAndRead(dir.path());
  // Equality holds only if no paper is dropped as a duplicate, so an export added to the folder
  // must not give a work twice.
  EXPECT_EQ(static_cast<long>(tables.ti), source.works);
  EXPECT_EQ(SummaryFigure(convert.err, "references written"), source.refs) << convert.err;
  // The summary and the rows are both checked, since the first tells what the converter says it
  // wrote and the second what the run could read back.
  EXPECT_EQ(static_cast<long>(tables.cr.size()), source.refs);
  std::map<int, long> run_years;
  for (const CitedRow& row : tables.cr) {
    // A cited year of 0 means none was found. The script prints no line for such references, so
    // they are left out here too, though they are counted in the totals above.
    if (row.rpy != 0) ++run_years[row.rpy];
  }
  EXPECT_EQ(run_years, source.years);
  if (expected.with_cited) {
    // Every cited ID not among the records is listed once in the log.
    std::string log = ReadFile(dir.File("convert-log.csv"));
    EXPECT_NE(log.find("referenced work W3003217347 is not among the cited works' records"),
              std::string::npos);
    // This ID has a hand-made record, given there as a full URL, so its absence from the log shows
    // that the URL form is matched with the ID the works cite.
    EXPECT_EQ(log.find("W2150220236"), std::string::npos);
    // The number belongs to this export together with the hand-made records. Adding a record for
    // another cited ID means lowering it by the number of times the works cite that ID.
    EXPECT_NE(convert.err.find("4316 references not found among the cited works' records"),
              std::string::npos)
        << convert.err;
  }
  std::cout << GetParam() << ": " << convert.err.substr(0, convert.err.find('\n')) << "\n";
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name and wants each
// name unique, so a raw file name with its dot would not do.
INSTANTIATE_TEST_SUITE_P(Exports, FreeCorpus, ::testing::ValuesIn(FreeFiles()),
                         [](const auto& info) { return FileTestName(info.param); });

}  // namespace
}  // namespace refyears::testing
