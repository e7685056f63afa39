// Small inputs of the free sources and of the BibTeX exports, converted and
// run through refyears: each reference is written once per citing paper, with
// the year its source gives, in whatever shape the input comes (API page,
// array, JSON Lines, gzip, a folder of refyears-fetch); what cannot be read
// is refused or reported, never guessed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/convert_run.h"

namespace refyears::testing {
namespace {

// Three citing works: the first cites W1, W2 and W3 (in three ID forms), the
// second W1 again and W4, the third W4 and W5. W4 and W5 have no record.
const std::vector<std::string> kCiting = {
    R"({"id":"https://openalex.org/W100","title":"Citing one","publication_year":2020,"authorships":[{"author":{"display_name":"Ana de la Cruz"}}],"referenced_works":["https://openalex.org/W1","W2","w3"],"referenced_works_count":3})",
    R"({"id":"https://openalex.org/W200","title":"Citing two","publication_year":2021,"referenced_works":["https://openalex.org/W1","https://openalex.org/W4"]})",
    R"({"id":"https://openalex.org/W300","title":"Citing three","publication_year":2022,"referenced_works":["https://openalex.org/W4","https://openalex.org/W5"]})",
};
// The IDs come in three forms that differ from those used by the first citing work: it cites "W2"
// and "w3", while W3's record has the works/ URL. A match therefore needs the IDs reduced to their
// numbers. The first record takes the raw string delimiter j because its title ends in a
// parenthesis and a quote, which would close a plain R"(...)" literal.
const std::vector<std::string> kCited = {
    R"j({"id":"https://openalex.org/W1","title":"Old work (revisited)","publication_year":1955,"authorships":[{"author":{"display_name":"Eugene Garfield"}}],"primary_location":{"source":{"display_name":"Science"}},"biblio":{"volume":"122","first_page":"108","last_page":"111"},"doi":"https://doi.org/10.1126/science.122.3159.108"})j",
    R"({"id":"W2","title":"Middle work","publication_year":1965,"authorships":[{"author":{"display_name":"Derek J. de Solla Price"}}]})",
    R"({"id":"https://openalex.org/works/W3","title":"Young work","publication_year":1999})",
};
// One year per citation, in the order of the citing works: W1, W2 and W3 from the first, W1 again
// and W4 from the second, W4 and W5 from the third. A cited work without a record counts with year
// 0 and is not dropped, so three citing works give seven entries.
const std::vector<int> kYears = {1955, 1965, 1999, 1955, 0, 0, 0};

// The last record gets its newline too, which the cut in the DamagedInput test counts on.
std::string Lines(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& record : records) text += record + "\n";
  return text;
}

std::string Array(const std::vector<std::string>& records) {
  std::string text = "[\n";
  for (size_t i = 0; i < records.size(); ++i) text += (i ? ",\n  " : "  ") + records[i];
  return text + "\n]";
}

// The group_by list after the results is an array of objects that are no works; reading it as
// records would spoil the counts. The fixed count of 3 fits both kCiting and kCited.
std::string Page(const std::vector<std::string>& records) {
  return R"({"meta":{"count":3,"next_cursor":null,"groups_count":null},"results":)" +
         Array(records) + R"(,"group_by":[{"key":"x","count":1}]})";
}

// The instances below fill this by position, so a new member belongs at the end or every
// Shape{...} must change. Omitted flags stay false.
struct Shape {
  const char* name;
  // Names are given without .gz even for the compressed shapes; the test adds the suffix after
  // running gzip.
  std::string works_file, works;  // file name and bytes
  std::string cited_file, cited;
  bool gzip_works = false, gzip_cited = false;
  bool folder = false;  // given as a folder of works.jsonl and cited.jsonl
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shape.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class OpenAlexShapes : public ::testing::TestWithParam<Shape> {};

// Every shape holds the same three citing and three cited works, so a single set of expectations
// serves all of them, and a difference between two shapes points at the reading of the wrapper,
// not at the data.
TEST_P(OpenAlexShapes, CountEveryCitationWithTheCitedWorksYearAndListTheMissingOnce) {
  const Shape& shape = GetParam();
  ScratchDir dir;
  std::string folder = shape.folder ? "fetched/" : "";
  if (shape.folder) std::filesystem::create_directory(dir.File("fetched"));
  WriteFile(dir.File(folder + shape.works_file), shape.works);
  WriteFile(dir.File(folder + shape.cited_file), shape.cited);
  std::string works = folder + shape.works_file, cited = folder + shape.cited_file;
  // gzip replaces the file with one named .gz, so the path passed on has to follow.
  if (shape.gzip_works) {
    ASSERT_EQ(Shell("gzip " + works, dir.path()).exit_code, 0);
    works += ".gz";
  }
  if (shape.gzip_cited) {
    ASSERT_EQ(Shell("gzip " + cited, dir.path()).exit_code, 0);
    cited += ".gz";
  }
  // For a folder just its name is passed, and the converter has to find both files in it by
  // itself, here with works.jsonl compressed and cited.jsonl plain.
  std::vector<std::string> args = shape.folder ? std::vector<std::string>{"fetched"}
                                               : std::vector<std::string>{"--cited", cited, works};
  ProcessResult convert = RunConvert(dir.path(), args);
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  EXPECT_NE(convert.err.find("3 cited works' records read"), std::string::npos) << convert.err;
  // References and works are counted apart: W4 is cited twice and W5 once, which makes 3
  // references but 2 works.
  EXPECT_NE(convert.err.find("3 references not found among the cited works' records (2 works"),
            std::string::npos)
      << convert.err;
  RunTables tables = RunAndRead(dir.path());
  EXPECT_EQ(tables.ti, 3u);
  EXPECT_EQ(Years(tables), kYears);
  ASSERT_EQ(tables.cr.size(), kYears.size());
  // The title's parentheses become square brackets, which leaves the year as the one parenthesized
  // part of the reference. The DOI loses its resolver prefix, and first and last page are joined
  // as 108-111.
  EXPECT_EQ(tables.cr[0].text,
            "Garfield, E., (1955) Old work [revisited], Science, 122, pp. 108-111, DOI "
            "10.1126/science.122.3159.108;");
  // The lower-case particle opens the family name, so the initials come from the words before it.
  // The "de la" name in the RIS check below follows the same rule.
  EXPECT_EQ(tables.cr[1].text, "de Solla Price, D.J., (1965) Middle work;");
  // Index 4 is the second work's reference to W4. With no record to describe it, the ID stands as
  // the text, in the form the citing work gave.
  EXPECT_EQ(tables.cr[4].text, "https://openalex.org/W4");
  std::string log = ReadFile(dir.File("convert-log.csv"));
  // W4 is cited by two works yet must have one row. The second search starts one character after
  // the first hit; if there was no hit, npos + 1 wraps to 0 and finds nothing again, so a missing
  // row fails just the first check.
  for (const char* id : {"W4", "W5"}) {
    std::string row = std::string("referenced work ") + id + " is not among";
    size_t first = log.find(row);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(row, first + 1), std::string::npos) << "listed twice: " << log;
  }
  std::string ris = ReadFile(dir.File("scopus.ris"));
  EXPECT_NE(ris.find("AU  - de la Cruz, A.\n"), std::string::npos);
}

// The trailing booleans are gzip_works, gzip_cited and folder, in that order: "true, false, true"
// is a folder whose works file alone is compressed. The names become parts of test names, so they
// must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Inputs, OpenAlexShapes,
    ::testing::Values(
        Shape{"JsonLinesWithAPage", "works.jsonl", Lines(kCiting), "cited.json", Page(kCited)},
        Shape{"ArrayWithJsonLines", "works.json", Array(kCiting), "cited.jsonl", Lines(kCited)},
        Shape{"PageWithArray", "works.json", Page(kCiting), "cited.json", Array(kCited)},
        Shape{"GzipBoth", "works.jsonl", Lines(kCiting), "cited.jsonl", Lines(kCited), true, true},
        Shape{"FetchFolder", "works.jsonl", Lines(kCiting), "cited.jsonl", Lines(kCited), true,
              false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each reference takes another route to its year: r1 from a year field with a letter suffix, r2
// from free text, r3 from a Web of Science style text, r4 through its DOI from the cited record.
// r5 has a DOI without a record, and r6 has nothing but its key.
const char kCrossrefWork[] =
    R"({"DOI":"10.1000/citing","title":["A citing work"],"container-title":["Journal"],)"
    R"("author":[{"given":"Emmanuel J.","family":"Candès"}],"issued":{"date-parts":[[2019,5]]},)"
    R"("reference-count":5,"reference":[)"
    R"({"key":"r1","year":"2008a","author":"F.R. Bach","journal-title":"J. Mach. Learn. Res.","volume":"9","first-page":"1019"},)"
    R"j({"key":"r2","unstructured":"Fazel, M.: Matrix rank minimization. Ph.D. thesis, Stanford University (2002)"},)j"
    R"({"key":"r3","unstructured":"Smith J, 1999, NATURE, V1, P2"},)"
    R"({"key":"r4","DOI":"10.1000/cited"},)"
    R"({"key":"r5","DOI":"10.1000/unknown"},{"key":"r6"}]})";
// A declared count without a reference list: the work must still be written as a citing paper,
// with a warning.
const char kCrossrefWithheld[] =
    R"({"DOI":"10.1109/withheld","title":["References withheld"],"reference-count":21,"issued":{"date-parts":[[2005]]}})";
// The DOI is in upper case here and in lower case in r4, so the lookup succeeds only if case is
// folded.
const char kCrossrefCited[] =
    R"({"status":"ok","message-type":"work-list","message":{"items":[)"
    R"({"DOI":"10.1000/CITED","title":["The cited work"],"author":[{"given":"Mary","family":"Jones"}],"issued":{"date-parts":[[1987,1,1]]},"container-title":["Nature"],"volume":"325"}]}})";

TEST(CrossrefInput, YearsFromTheFieldTheTextOrTheCitedRecordInBothWrappers) {
  // The cited records keep the API wrapper in both rounds; just the wrapper of the citing works
  // changes.
  for (bool api_page : {true, false}) {
    SCOPED_TRACE(api_page ? "API page" : "data file");
    ScratchDir dir;
    std::string items = std::string("[") + kCrossrefWork + "," + kCrossrefWithheld + "]";
    WriteFile(
        dir.File("works.json"),
        api_page ? R"({"status":"ok","message-type":"work-list","message":{"items":)" + items + "}}"
                 : R"({"items":)" + items + "}");
    WriteFile(dir.File("cited.json"), kCrossrefCited);
    ProcessResult convert = RunConvert(dir.path(), {"--cited", "cited.json", "works.json"});
    ASSERT_EQ(convert.exit_code, 0) << convert.err;
    EXPECT_NE(convert.err.find("declares 21 references but carries none"), std::string::npos)
        << convert.err;
    EXPECT_NE(convert.err.find("1 references not found among the cited works' records"),
              std::string::npos)
        << convert.err;
    RunTables tables = RunAndRead(dir.path());
    EXPECT_EQ(tables.ti, 2u);
    EXPECT_EQ(Years(tables), (std::vector<int>{2008, 2002, 1999, 1987, 0}));
    ASSERT_EQ(tables.cr.size(), 5u);
    // "2008a" is read as 2008. The reference has no article title, so the journal follows the year
    // directly.
    EXPECT_EQ(tables.cr[0].text, "Bach, F.R., (2008) J. Mach. Learn. Res., 9, pp. 1019;");
    // A Web of Science text is written as a Web of Science reference is.
    EXPECT_EQ(tables.cr[2].text, "Smith, J., (1999) NATURE, V1, P2;");
    EXPECT_EQ(tables.cr[3].text,
              "Jones, M., (1987) The cited work, Nature, 325, DOI 10.1000/cited;");
    EXPECT_EQ(tables.cr[4].text, "DOI 10.1000/unknown");
    // r6 gives no row in the tables, which is why five references remain of six, but it must leave
    // a trace in the log.
    EXPECT_NE(ReadFile(dir.File("convert-log.csv"))
                  .find("a reference without DOI, text or fields: left out"),
              std::string::npos);
    EXPECT_NE(ReadFile(dir.File("scopus.ris")).find("AU  - Candès, E.J.\n"), std::string::npos);
  }
}

// The first entry follows a byte order mark and an empty line, and has a space before its key. Its
// references stand one per line, each closed by a period, and the third has no year. The second
// entry wraps its values in double braces and has two spaces before one equals sign.
const char kWosBibtex[] =
    "\xEF\xBB\xBF\n"
    "@article{ WOS:000000000000001,\n"
    "Author = {Hamdan, Analisa and Wong, Kung-Teck},\n"
    "Title = {Science \\& Society {[}Review]},\n"
    "Journal = {JOURNAL OF TESTS},\n"
    "Year = {2021},\n"
    "Cited-References = {{[}Anonymous], 2001, J X, V1, P2.\n"
    "   Blaschke LM, 2012, INT REV RES OPEN DIS, V13, P56, DOI 10.19173/irrodl.v13i1.1076.\n"
    "   Carr A, DISTANCE EDUC, V39, P69.},\n"
    "Times-Cited = {4},\n"
    "Unique-ID = {WOS:000000000000001},\n"
    "}\n"
    "@article{ISI:000000000000002,\n"
    "Author = {{Old, Ann}},\n"
    "Title = {{An old export in double braces}},\n"
    "Year = {{2005}},\n"
    "Cited-References = {{Price DJD, 1965, SCIENCE, V149, P510}},\n"
    "Web-of-Science-Categories  = {{Information Science}},\n"
    "}\n";

TEST(BibtexInput, WebOfScienceEscapesAndDoubleBracesAreUndone) {
  ScratchDir dir;
  WriteFile(dir.File("savedrecs.bib"), kWosBibtex);
  ProcessResult convert = RunConvert(dir.path(), {"savedrecs.bib"});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  RunTables tables = RunAndRead(dir.path());
  EXPECT_EQ(tables.ti, 2u);
  EXPECT_EQ(Years(tables), (std::vector<int>{2001, 2012, 0, 1965}));
  ASSERT_EQ(tables.cr.size(), 4u);
  EXPECT_EQ(tables.cr[0].text.substr(0, 12), "[Anonymous],");
  // The period that ends the reference must not be kept as part of the DOI.
  EXPECT_EQ(tables.cr[1].text.find("irrodl.v13i1.1076."), std::string::npos) << tables.cr[1].text;
  std::string ris = ReadFile(dir.File("scopus.ris"));
  EXPECT_NE(ris.find("TI  - Science & Society [Review]\n"), std::string::npos) << ris;
  EXPECT_NE(ris.find("TI  - An old export in double braces\n"), std::string::npos) << ris;
  // Double braces around an author do not make it an indivisible name: it is still split at the
  // comma and its given name shortened.
  EXPECT_NE(ris.find("AU  - Old, A.\n"), std::string::npos) << ris;
}

// The reason is matched as a substring of the error output, so it can be any distinctive part of
// the message.
struct Refusal {
  const char* name;
  const char* file;
  std::string bytes;
  const char* reason;
};

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

class Refused : public ::testing::TestWithParam<Refusal> {};

// The missing scopus.ris matters as much as the exit code: a refused input must leave no output
// that could pass for a result.
TEST_P(Refused, WithTheReasonAndNothingWritten) {
  ScratchDir dir;
  WriteFile(dir.File(GetParam().file), GetParam().bytes);
  ProcessResult convert = RunConvert(dir.path(), {GetParam().file});
  EXPECT_EQ(convert.exit_code, 1);
  EXPECT_NE(convert.err.find(GetParam().reason), std::string::npos) << convert.err;
  EXPECT_FALSE(FileExists(dir.File("scopus.ris")));
}

// The Scopus and Dimensions samples carry lines ahead of their first entry or header, so the
// format has to be recognized past such a preamble. The OpenAlex case uses valid works and is
// refused solely because no cited records come with them.
INSTANTIATE_TEST_SUITE_P(
    Exports, Refused,
    ::testing::Values(
        Refusal{"ScopusBibtexWithoutReferences", "scopus.bib",
                "Scopus\nEXPORT DATE: 10 March 2024\n\n@ARTICLE{Milimo2021,\n"
                "author={Milimo, J.},\ntitle={A title},\nyear={2021},\nsource={Scopus},\n}\n",
                "a Scopus BibTeX export without cited references (Scopus BibTeX carries none "
                "since 2023): export the same documents from Scopus as CSV"},
        Refusal{"WosBibtexWithoutCitedReferences", "savedrecs.bib",
                "@article{ WOS:000000000000009,\nAuthor = {Smith, Ann},\nTitle = {A title},\n"
                "Year = {2020},\nUnique-ID = {WOS:000000000000009},\n}\n",
                "a Web of Science BibTeX export without cited references: export again with the "
                "record content \"Full Record and Cited References\""},
        Refusal{"DimensionsFullRecord", "dimensions.csv",
                "\"About the data: Exported on Mar 01, 2024. Criteria: ...\"\n"
                "Rank,Publication ID,DOI,Title,Source title,PubYear,Authors\n"
                "1,pub.1,10.1/x,A title,A journal,2023,\"Smith, John\"\n",
                "refused: a Dimensions full-record export: it holds no cited references"},
        Refusal{"LensScholarly", "lens.csv",
                "Lens ID,Title,Date Published,Publication Year,Source Title,Author/s,References\n"
                "000-176-698-669-661,A title,,2023,IEEE Access,A. Smith,000-111-222-333-444\n",
                "refused: a Lens.org export"},
        Refusal{"OpenAlexWithoutCited", "works.jsonl", Lines(kCiting),
                "give them with --cited FILE"},
        Refusal{"OtherJson", "data.json", R"({"name":"not works"})",
                "refused: JSON that holds neither OpenAlex nor Crossref works"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderInput, WithoutTheWorksFileIsAnError) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("fetched"));
  WriteFile(dir.File("fetched/cited.jsonl"), Lines(kCited));
  ProcessResult convert = RunConvert(dir.path(), {"fetched"});
  EXPECT_EQ(convert.exit_code, 1);
  EXPECT_NE(convert.err.find("fetched: a folder without works.jsonl"), std::string::npos)
      << convert.err;
  EXPECT_FALSE(FileExists(dir.File("scopus.ris")));
}

// Damaged inputs: a record cut at the end of a JSON Lines file (an
// interrupted download) is skipped and reported, the others kept; a JSON
// array or a gzip stream cut short fails naming the file.
TEST(DamagedInput, IsReportedNotTakenForComplete) {
  ScratchDir dir;
  WriteFile(dir.File("cited.jsonl"), Lines(kCited));
  std::string cut = Lines(kCiting);
  cut.resize(cut.size() - 30);
  WriteFile(dir.File("cut.jsonl"), cut);
  ProcessResult lines = RunConvert(dir.path(), {"--cited", "cited.jsonl", "cut.jsonl"});
  EXPECT_EQ(lines.exit_code, 0) << lines.err;
  EXPECT_NE(lines.err.find("cut.jsonl: line 3: a work that is no valid JSON object was skipped"),
            std::string::npos)
      << lines.err;
  EXPECT_NE(lines.err.find("2 records read"), std::string::npos) << lines.err;

  std::string array = Array(kCiting);
  WriteFile(dir.File("cut.json"), array.substr(0, array.size() / 2));
  // The earlier run succeeded in this same folder and left its output there; this run and the next
  // pass -f.
  ProcessResult json = RunConvert(dir.path(), {"-f", "--cited", "cited.jsonl", "cut.json"});
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_NE(json.err.find("cut.json: line"), std::string::npos) << json.err;
  EXPECT_NE(json.err.find("the JSON ends inside a value (the file is cut)"), std::string::npos)
      << json.err;

  // After gzip, the first 200 bytes keep the header that marks the data as gzip but lose the
  // trailer.
  WriteFile(dir.File("works.jsonl"), Lines(kCiting) + Lines(kCiting) + Lines(kCiting));
  ASSERT_EQ(
      Shell("gzip works.jsonl && head -c 200 works.jsonl.gz > cut.jsonl.gz", dir.path()).exit_code,
      0);
  // Unlike the cut plain file, this one must fail outright: a shortened stream is not to be
  // treated as JSON Lines with a bad last record, whatever complete lines it still yields.
  ProcessResult gzip = RunConvert(dir.path(), {"-f", "--cited", "cited.jsonl", "cut.jsonl.gz"});
  EXPECT_EQ(gzip.exit_code, 1);
  EXPECT_NE(gzip.err.find("cut.jsonl.gz: the compressed data is cut off"), std::string::npos)
      << gzip.err;
}

}  // namespace
}  // namespace refyears::testing
