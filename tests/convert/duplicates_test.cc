// Which records are one paper given twice, which copy is kept, and that the
// converter's output then holds the kept copy whole and the other not at all.
#include "convert/duplicates.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/convert_run.h"
#include "convert/cut_ranges.h"

namespace refyears::convert {
namespace {

struct Record {
  const char* eid;
  const char* doi;
  const char* title;
  const char* year = "2020";
  long references = 0;
  bool in_press = false;
};

Paper Make(const Record& record) {
  Paper paper;
  paper.eid = record.eid;
  paper.doi = record.doi;
  paper.title = record.title;
  paper.year = record.year;
  paper.in_press = record.in_press;
  return paper;
}

Verdict::Kind Second(const Record& first, const Record& second) {
  DuplicateFilter filter;
  filter.Offer(KeysOf(Make(first)), {0, 1, 0, 0, first.references, 0});
  return filter.Offer(KeysOf(Make(second)), {0, 2, 0, 0, second.references, 0}).kind;
}

TEST(DuplicateFilter, IdsOfOneKindThatDifferAreDifferentPapers) {
  constexpr auto kNew = Verdict::kNew, kDropped = Verdict::kDropped;
  constexpr auto kReplaces = Verdict::kReplaces;
  struct {
    const char* name;
    Record first, second;
    Verdict::Kind verdict;
  } cases[] = {
      // pyscopus_2019 lines 163 and 164: two chapters with the book's DOI.
      {"chapters of one book",
       {"2-s2.0-85016617621", "10.1057/9781137034717",
        "Sociolinguistic variation on the Scottish-English border", "2014", 50},
       {"2-s2.0-84978354575", "10.1057/9781137034717",
        "What can ethnography tell us about sociolinguistic variation over time?", "2014", 69},
       kNew},
      // optogenetics_2019: a news piece and a paper with one DI.
      {"two WoS records with one DOI",
       {"WOS:000179260600003", "10.1038/nbt751", "Stem cells to the rescue", "2002"},
       {"WOS:000179041500021", "10.1038/nbt751",
        "The injured brain interacts reciprocally with neural stem cells", "2002", 35},
       kNew},
      {"same DOI and title, other Scopus EIDs",
       {"2-s2.0-1", "10.1/X", "Fast switching"},
       {"2-s2.0-2", "10.1/x", "Fast switching"},
       kNew},
      {"same title, other Scopus EIDs",
       {"2-s2.0-1", "", "Correction"},
       {"2-s2.0-2", "", "Correction"},
       kNew},
      {"same EID", {"2-s2.0-1", "", "A", "2020", 3}, {"2-s2.0-1", "", "B", "2020", 3}, kDropped},
      {"same EID, the second with more references",
       {"2-s2.0-1", "", "A"},
       {"2-s2.0-1", "", "A", "2020", 3},
       kReplaces},
      // crexplorer_2015 lines 10 and 13: the Article in Press record without
      // references and the final one with them.
      {"the final version after its copy in press",
       {"2-s2.0-84924674578", "10.1007/s11192-015-1565-y",
        "Alternative metrics in scientometrics: a meta-analysis", "2015", 0, true},
       {"2-s2.0-84943410925", "10.1007/s11192-015-1565-y",
        "Alternative metrics in scientometrics: A meta-analysis", "2015", 91},
       kReplaces},
      {"a copy in press after the final version",
       {"2-s2.0-2", "10.1/a", "T", "2015", 0},
       {"2-s2.0-1", "10.1/a", "T", "2015", 5, true},
       kDropped},
      {"in press and final with other titles",
       {"2-s2.0-1", "10.1/a", "T", "2015", 0, true},
       {"2-s2.0-2", "10.1/a", "Other", "2015", 5},
       kNew},
      // Across sources the DOI decides only with the titles.
      {"Scopus and WoS records, same DOI and title",
       {"2-s2.0-1", "10.1/a", "Roots of RPYS"},
       {"WOS:0001", "10.1/A", "ROOTS OF RPYS", "2020", 7},
       kReplaces},
      {"an OpenAlex work and its Scopus record",
       {"W2741809807", "10.1/a", "Roots of RPYS"},
       {"2-s2.0-1", "10.1/A", "Roots of RPYS"},
       kDropped},
      {"two OpenAlex works with one DOI",
       {"W1", "10.1/a", "Roots"},
       {"W2", "10.1/a", "Roots"},
       kNew},
      {"Scopus and WoS records, same DOI, other titles",
       {"2-s2.0-1", "10.1/a", "Roots of RPYS"},
       {"WOS:0001", "10.1/a", "Stems of RPYS"},
       kNew},
      {"Scopus and WoS records without DOIs, same title and year",
       {"2-s2.0-1", "", "Roots of RPYS"},
       {"WOS:0001", "", "Roots of RPYS"},
       kDropped},
      {"a Scopus title with its title in the original language",
       {"2-s2.0-1", "10.1/a", "Sociolinguistic models [Modelos sociolingüísticos]"},
       {"WOS:0001", "10.1/a", "Sociolinguistic models"},
       kDropped},
      {"same title and year, no ids",
       {"", "", "Tracking the roots!"},
       {"", "", "tracking THE roots"},
       kDropped},
      {"same title, other year", {"", "", "Editorial", "2019"}, {"", "", "Editorial"}, kNew},
      {"same title, other DOIs", {"", "10.1/a", "Editorial"}, {"", "10.1/b", "Editorial"}, kNew},
      {"nothing to compare", {"", "", ""}, {"", "", ""}, kNew},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Second(c.first, c.second), c.verdict) << c.name;
  }
}

// Records without title, id or DOI are compared by what else they give, and
// only across inputs: within one export such records may be different works
// that the source knows little of.
TEST(DuplicateFilter, UntitledRecordsGivenAgainMatchByAuthorsYearSourceAndPages) {
  auto untitled = [](const char* author, const char* start_page) {
    Paper paper;
    paper.authors = {author, "Marx, W."};
    paper.year = "2014";
    paper.source_title = "Scientometrics";
    paper.volume = "99";
    paper.start_page = start_page;
    paper.end_page = "20";
    return paper;
  };
  Paper bare;  // a year alone, as bibliotobler_citees_2021 has some
  bare.year = "2008";
  Paper titled = untitled("Bornmann, L.", "1");
  titled.title = "A title";
  struct {
    Paper paper;
    int input;
    Verdict::Kind verdict;
  } cases[] = {
      {untitled("Bornmann, L.", "1"), 0, Verdict::kNew},
      {untitled("Bornmann, L.", "1"), 0, Verdict::kNew},  // the same export: another work
      {bare, 0, Verdict::kNew},
      {bare, 0, Verdict::kNew},
      {untitled("BORNMANN, L.", "1"), 1, Verdict::kDropped},
      {untitled("Bornmann, L.", "2"), 1, Verdict::kNew},
      {untitled("Leydesdorff, L.", "1"), 1, Verdict::kNew},
      {titled, 1, Verdict::kNew},
      {bare, 1, Verdict::kDropped},
      {untitled("Bornmann, L.", "1"), 1, Verdict::kDropped},  // the second of input 0
      {bare, 1, Verdict::kDropped},
      {bare, 1, Verdict::kNew},  // input 0 had two
  };
  DuplicateFilter filter;
  int line = 0;
  for (const auto& c : cases) {
    ++line;
    EXPECT_EQ(filter.Offer(KeysOf(c.paper), {c.input, line, 0, 0, 0, 0}).kind, c.verdict)
        << "case " << line;
  }
}

// A paper whose copies carry ids of two kinds is found by either.
TEST(DuplicateFilter, EveryCopyLeavesItsIdsBehind) {
  DuplicateFilter filter;
  EXPECT_FALSE(filter.SeenBefore(Make({"2-s2.0-1", "10.1/a", "Roots"})));
  EXPECT_TRUE(filter.SeenBefore(Make({"WOS:1", "10.1/a", "Roots"})));
  EXPECT_TRUE(filter.SeenBefore(Make({"WOS:1", "", "Renamed"})));
  EXPECT_TRUE(filter.SeenBefore(Make({"2-s2.0-1", "", "Renamed again"})));
}

TEST(CutRanges, TakesTheRangesOutAndMovesTheRestUp) {
  std::string text;
  for (int i = 0; i < 3 << 20; ++i) text += static_cast<char>('a' + i % 23);
  struct {
    std::vector<ByteRange> ranges;
  } cases[] = {{{}}, {{{0, 5}}}, {{{7, 9}, {2, 3}}}, {{{10, text.size()}}}, {{{1, (2 << 20) + 7}}}};
  for (const auto& c : cases) {
    testing::ScratchDir dir;
    std::string path = dir.File("out");
    testing::WriteFile(path, text);
    std::string expected;
    uint64_t at = 0;
    std::vector<ByteRange> sorted = c.ranges;
    std::sort(sorted.begin(), sorted.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    for (const ByteRange& range : sorted) {
      expected += text.substr(at, range.begin - at);
      at = range.end;
    }
    expected += text.substr(at);
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(CutRanges(fd, text.size(), c.ranges), 0);
    ::close(fd);
    EXPECT_TRUE(testing::ReadFile(path) == expected) << c.ranges.size() << " ranges";
  }
  // Ranges that overlap or pass the end are refused before anything moves.
  testing::ScratchDir dir;
  testing::WriteFile(dir.File("out"), "0123456789");
  int fd = ::open(dir.File("out").c_str(), O_RDWR);
  EXPECT_NE(CutRanges(fd, 10, {{2, 5}, {4, 6}}), 0);
  EXPECT_NE(CutRanges(fd, 10, {{8, 11}}), 0);
  ::close(fd);
  EXPECT_EQ(testing::ReadFile(dir.File("out")), "0123456789");
}

}  // namespace
}  // namespace refyears::convert

namespace refyears::testing {
namespace {

const std::string kHeader =
    "Authors,Title,Year,Source title,DOI,Document Type,Publication Stage,References,EID\n";

// crexplorer_2015 lines 10 and 13 cut down: the copy in press first, without
// references; the final one after another paper. The output holds the final
// copy, with its references, and the run reads them.
TEST(ConvertDuplicates, TheFullerCopyIsWrittenAndTheLogSaysWhy) {
  ScratchDir dir;
  WriteFile(dir.File("a.csv"),
            kHeader +
                "Bornmann L.,Alternative metrics: a meta-analysis,2015,Scientometrics,10.1/alt,"
                "Article,Article in press,,2-s2.0-10\n"
                "Marx W.,Another paper,2015,Scientometrics,10.1/other,Article,Final,"
                "\"Smith J., Old, J, (1999)\",2-s2.0-11\n"
                "Bornmann L.,Alternative metrics: A meta-analysis,2015,Scientometrics,10.1/alt,"
                "Article,Final,\"Kiss A., One, J, (2001); Doe B., Two, K, (2002)\",2-s2.0-13\n");
  // The same final copy again in a second input: dropped there.
  WriteFile(dir.File("b.csv"),
            kHeader +
                "Bornmann L.,Alternative metrics: A meta-analysis,2015,Scientometrics,10.1/alt,"
                "Article,Final,\"Kiss A., One, J, (2001)\",2-s2.0-13\n");
  ProcessResult convert = RunConvert(dir.path(), {"a.csv", "b.csv"});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  EXPECT_NE(convert.err.find("a.csv: Scopus CSV, layout b: 3 records read, 1 duplicate dropped, 3 "
                             "references written, 0 without a year"),
            std::string::npos)
      << convert.err;
  EXPECT_NE(convert.err.find("b.csv: Scopus CSV, layout b: 1 record read, 1 duplicate dropped "
                             "(with 1 reference), 0 references written"),
            std::string::npos)
      << convert.err;
  std::string ris = ReadFile(dir.File("scopus.ris"));
  EXPECT_EQ(ris.find("TI  - Alternative metrics: a meta-analysis"), std::string::npos);
  EXPECT_NE(ris.find("TI  - Alternative metrics: A meta-analysis"), std::string::npos);
  EXPECT_EQ(ris.substr(0, 10), "TY  - JOUR");
  RunTables tables = RunAndRead(dir.path());
  EXPECT_EQ(tables.ti, 2u);
  EXPECT_EQ(Years(tables), (std::vector<int>{1999, 2001, 2002}));
  std::string log = ReadFile(dir.File("convert-log.csv"));
  EXPECT_NE(log.find("\"a.csv\",2,\"paper also at line 4 (same DOI and title, one of them in "
                     "press); this copy dropped: the copy kept is the final version (2 references "
                     "against 0)\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"b.csv\",2,\"paper also at line 4 of a.csv (same id); this copy dropped: "
                     "the copy kept has more references (2 references against 1)\""),
            std::string::npos)
      << log;
}

// A paper of the first input that the second gives with references: the
// counts of each input stay its own.
TEST(ConvertDuplicates, ACopyInALaterInputReplacesOneWithoutReferences) {
  ScratchDir dir;
  WriteFile(dir.File("a.csv"), kHeader + "Kiss A.,Paper one,2020,J,,Article,Final,,2-s2.0-1\n" +
                                   "Kiss A.,Paper two,2020,J,,Article,Final,\"Doe B., X, Y, "
                                   "(1990)\",2-s2.0-2\n");
  WriteFile(dir.File("b.csv"), kHeader +
                                   "Kiss A.,Paper one,2020,J,,Article,Final,\"Marx W., "
                                   "Z, Q, (1980); Doe B., X, Y, (1990)\",2-s2.0-1\n");
  ProcessResult convert = RunConvert(dir.path(), {"a.csv", "b.csv"});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  EXPECT_NE(convert.err.find("a.csv: Scopus CSV, layout b: 2 records read, 1 duplicate dropped, 1 "
                             "reference written"),
            std::string::npos)
      << convert.err;
  EXPECT_NE(convert.err.find("b.csv: Scopus CSV, layout b: 1 record read, 0 duplicates dropped, 2 "
                             "references written"),
            std::string::npos)
      << convert.err;
  EXPECT_NE(convert.err.find("3 records read, 1 duplicate dropped, 2 papers and 3 references"),
            std::string::npos)
      << convert.err;
  RunTables tables = RunAndRead(dir.path());
  EXPECT_EQ(tables.ti, 2u);
  EXPECT_EQ(Years(tables), (std::vector<int>{1990, 1980, 1990}));
}

}  // namespace
}  // namespace refyears::testing

namespace refyears::testing {
namespace {

// An export whose records have no title, EID or DOI, given twice: its papers
// come out once; within the export, two such records stay two.
TEST(ConvertDuplicates, AnExportOfUntitledRecordsGivenTwiceGivesItsPapersOnce) {
  ScratchDir dir;
  const std::string record =
      "TY  - JOUR\nAU  - Yu, W.\nPY  - 2009\nT2  - Genopedia\nN1  - References: Kiss, A., "
      "Old (1999) J\nER  - \n\n";
  WriteFile(dir.File("citees.ris"), record + record + "TY  - JOUR\nPY  - 2008\nER  - \n\n");
  ProcessResult convert = RunConvert(dir.path(), {"citees.ris", "citees.ris"});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  EXPECT_NE(convert.err.find("6 records read, 3 duplicates dropped, 3 papers and 2 references"),
            std::string::npos)
      << convert.err;
  EXPECT_EQ(RunAndRead(dir.path()).ti, 3u);
}

}  // namespace
}  // namespace refyears::testing
