// Small exports of every kind, converted and then run through refyears: the
// run finds each paper, author, address, keyword and cited reference, and
// reads from each reference the year its source gives.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "convert/convert_run.h"

namespace refyears::testing {
namespace {

// ti, au, cs and kw are the expected row counts of the tables of the same names. A reference whose
// source gives no year stands in rpy as 0. cr_starts may be left out or be shorter than rpy; only
// the rows it covers have their text compared.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> inputs;  // file name, bytes
  size_t ti, au, cs, kw;
  std::vector<int> rpy;                     // of every cr row, in order
  std::vector<std::string> cr_starts = {};  // expected starts of the cr texts
};

// GoogleTest finds this overload through the argument's namespace and uses it in its messages;
// without it a failing case would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kCsvHeader =
    "Authors,Title,Year,Source title,Affiliations,Author Keywords,Index Keywords,References,"
    "Correspondence Address,Cited by,DOI,EID\n";

// Each record brings two affiliations, two author keywords and one index keyword, so a CSV case
// expects cs 2 and kw 3 for one paper, and 4 and 6 for two. The arguments go in as they are: a
// double quote in authors, title or references would end the cell early, and doi and eid are
// unquoted, so they must hold no comma.
std::string CsvRecord(const std::string& authors, const std::string& title,
                      const std::string& references, const std::string& eid,
                      const std::string& doi = "") {
  return "\"" + authors + "\",\"" + title +
         "\",2020,Journal,\"Dept A, Univ B, Country F; Dept C, Univ D, Country G\",\"one; two\","
         "\"three\",\"" +
         references + "\",\"Kiss, A.; Dept A\",7," + doi + "," + eid + "\n";
}

// The byte order mark is a literal of its own because a hex escape takes in all the hex digits
// that follow it: written in one literal with the next line, \xBF would swallow the F of FN. Lines
// indented by three blanks carry on the field above; in DE this adds the third keyword, while in
// CR each line is a reference of its own.
const std::string kWosPlain =
    "\xEF\xBB\xBF"
    "FN Clarivate Analytics Web of Science\n"
    "VR 1.0\n"
    "PT J\n"
    "AU Nehlich, O\n"
    "   Richards, MP\n"
    "TI Sulphur isotope evidence for freshwater fish consumption: a case study\n"
    "   from the Danube Gorges\n"
    "SO JOURNAL OF ARCHAEOLOGICAL SCIENCE\n"
    "DE Sulphur isotopes; Freshwater fish;\n"
    "   Neolithic\n"
    "C1 [Nehlich, O; Richards, MP] Univ Aberdeen, Aberdeen, Scotland.\n"
    "CR Abraham M., 1909, RC CIRC MAT PALERMO, V28, P1\n"
    "   Smith J, J ASSOC INF SCI TEC, V65, P751\n"
    "   Arnaud J. A., 1973, Optics Communications, V7, DOI 10.1016/0030-4018(73)\n"
    "   Ruiz-Garcia A, 2010, J CHEM, V2, P3\n"
    "TC 12\n"
    "PY 2016\n"
    "DI 10.1016/j.jas.2016.01.001\n"
    "UT WOS:000370000000001\n"
    "ER\n"
    "\n"
    "EF";

// The header names 11 columns, but the record ends in one more tab and so has an empty twelfth
// cell. The second reference has no year, and C1 holds two addresses, hence cs 2.
const std::string kWosTab =
    "PT\tAU\tTI\tSO\tDE\tC1\tCR\tTC\tPY\tDI\tUT\r\n"
    "J\tMarx, W; Bornmann, L\tOn the causes of subject-specific citation rates\tSCIENTOMETRICS\t"
    "RPYS; history\t[Marx, W] Max Planck Inst, Stuttgart, Germany; [Bornmann, L] Max Planck "
    "Gesell, "
    "Munich, Germany\tMarx W, 2014, J ASSOC INF SCI TEC, V65, P751; Bornmann L, J INFORMETR, V7; "
    "[Anonymous], 1998, REPORT (2) X\t3\t2015\t10.1007/s11192-015-1\tWOS:000350000000002\t\r\n";

// One N1 line joins all the notes with semicolons, and the correspondence address has semicolons
// of its own, so splitting at each one would cut the address after J. Smith. There is no reference
// list, so no cr row is expected.
const std::string kRisCurrent =
    "TY  - JOUR\r\n"
    "TI  - A current paper\r\n"
    "T2  - Journal\r\n"
    "PY  - 2024\r\n"
    "AU  - Smith, J.\r\n"
    "AD  - Dept A, Univ B, Country F\r\n"
    "KW  - spectroscopy\r\n"
    "N1  - Export Date: 5 May 2024; Cited By: 12; Correspondence Address: J. Smith; Dept A, "
    "Univ B; email: j@b.org\r\n"
    "ER  - \r\n";

// Jean-Paul has its hyphen as the fifth byte of the line, the place where a tag line such as ER
// has its own. The expected cr text starts with a blank, which moves the hyphen to the sixth byte,
// so the line does not end the list.
const std::string kRisClassic =
    "TY  - JOUR\n"
    "TI  - A classic paper\n"
    "PY  - 2020\n"
    "DO  - 10.1/same\n"
    "AU  - Kiss, A.\n"
    "N1  - Cited By (since 1996):4\n"
    "N1  - References: Bornmann, L., Scientific peer review (2011) Annu. Rev., 45, pp. 199-245; \n"
    "Jean-Paul, A., A hyphen in the fifth place (2009) J. X; \n"
    "Marx, W., Tracking (the) (roots) (2014) JASIST, 65\n"
    "ER  - \n";

// Names count up in two letters: index 0 gives Authoraa, 27 gives Authorbb and 119 gives Authorep;
// the letters hold out for 676 names. With 120 names of 11 bytes and 119 separators of 2, the list
// alone is 1558 bytes long.
std::string ManyAuthors(int count) {
  std::string authors;
  for (int i = 0; i < count; ++i) {
    if (i > 0) authors += ", ";
    authors += std::string("Author") + static_cast<char>('a' + i / 26) +
               static_cast<char>('a' + i % 26) + " A.";
  }
  return authors;
}

// The strings used here must stay defined above this table, since globals of one file are
// initialised in the order of their definition. Where the year follows the title, round brackets
// in the title are expected as square ones, which leaves (2002) and not (2) as the year; where the
// year moves in front, as in layouts c and d, they stay round. In the last case the RIS paper
// comes first and is kept: the two DOIs differ only in case, and cs 0 and kw 0 show that the CSV
// record added nothing.
const std::vector<Case> kCases = {
    {"CSV layout a with a BOM, CR LF and a quoted line break",
     {{"a.csv", "\xEF\xBB\xBF" + kCsvHeader +
                    CsvRecord("Aguiar L., Gagnepain P.", "Absorptive\r\ncapacity",
                              "Amp\xC3\xA9las, A., T\xC3\xA9l\xC3\xA9matique (2001) Les Cah., 2; "
                              "Andersson, F., Pooling (reputations) in (2) markets (2002) Int. J., "
                              "20 (5), pp. 715-730",
                              "2-s2.0-1")}},
     1,
     2,
     2,
     3,
     {2001, 2002},
     {"Amp\xC3\xA9las, A., T\xC3\xA9l\xC3\xA9matique (2001)",
      "Andersson, F., Pooling [reputations]"}},
    {"CSV layout a keeps every reference whole",
     {{"a.csv", kCsvHeader + CsvRecord("Bornmann L.", "T",
                                       "Bornmann, L., Daniel, H.-D., Convergent (2007) J. Inf., 1 "
                                       "(3); Marx, W., Bornmann, L., Other (2014) Scientometrics",
                                       "2-s2.0-2")}},
     1,
     1,
     2,
     3,
     {2007, 2014},
     {"Bornmann, L., Daniel, H.-D., Convergent (2007)", "Marx, W., Bornmann"}},
    {"CSV layout c gathers the co-authors of each reference",
     {{"c.csv", kCsvHeader + CsvRecord("Liu F.; Li C.", "T",
                                       "Cheng M.; Xue Y.; Cui M., Global burden, Spine, 50, pp. "
                                       "E128-E139, (2025); Li T., Robot (assisted), Ann Med, 57, "
                                       "(2024); Calin GA; Sevignani C, Human genes, PNAS, (2004)",
                                       "2-s2.0-3")}},
     1,
     2,
     2,
     3,
     {2025, 2024, 2004},
     {"Cheng, M., Xue, Y., Cui, M., (2025) Global burden, Spine, 50",
      "Li, T., (2024) Robot (assisted)", "Calin, G.A., Sevignani, C., (2004) Human genes"}},
    {"CSV layout b moves the year behind the authors",
     {{"b.csv", kCsvHeader + CsvRecord("Gong B.; Wang L.", "T",
                                       "Kang W., Huang Y., Proc. IEEE, 104, pp. 2040-2061, (2016); "
                                       "King BA, Alam S, Et al., Awareness, Nicotine Tob Res, 15, "
                                       "(2013); World Health Organization, Report, Geneva",
                                       "2-s2.0-4")}},
     1,
     2,
     2,
     3,
     {2016, 2013, 0},
     {"Kang, W., Huang, Y., (2016) Proc. IEEE, 104, pp. 2040-2061",
      "King, B.A., Alam, S., et al., (2013) Awareness", "World Health Organization, Report"}},
    {"CSV layout d: the first author in full",
     {{"d.csv", kCsvHeader + CsvRecord("M.U., Rehman, Mobeen Ur", "T",
                                       "Paus, Ralf, The biology of hair follicles, New England "
                                       "Journal of Medicine, 341, 7, pp. 491-497, (1999); "
                                       "Oerke, Erich Christian, Crop losses (to pests), J. Agric., "
                                       "144, (2006)",
                                       "2-s2.0-5")}},
     1,
     1,
     2,
     3,
     {1999, 2006},
     {"Paus, R., (1999) The biology of hair follicles",
      "Oerke, E.C., (2006) Crop losses (to pests)"}},
    {"CSV with an empty References cell and one without the column's value",
     {{"e.csv", kCsvHeader + CsvRecord("A B.", "First", "", "2-s2.0-6") +
                    CsvRecord("C D.", "Second", "Kiss, A., (1999) Only", "2-s2.0-7")}},
     2,
     2,
     4,
     6,
     {1999}},
    {"a reference too long for one staging record keeps its first author and its year",
     {{"long.csv", kCsvHeader + CsvRecord("A B.", "T",
                                          ManyAuthors(120) + ", Big collaboration, Phys. Rev. D, "
                                                             "(2012); Kiss A., Small, J, (2013)",
                                          "2-s2.0-8")}},
     1,
     1,
     2,
     3,
     {2012, 2013},
     {"Authoraa, A., et al., (2012) Big collaboration", "Kiss, A., (2013)"}},
    {"WoS plain text: continuation lines, a reference without a year, DOI parentheses",
     {{"wos.txt", kWosPlain}},
     1,
     2,
     1,
     3,
     {1909, 0, 1973, 2010},
     {"Abraham, M., (1909) RC CIRC MAT PALERMO", "Smith, J., J ASSOC INF SCI TEC, V65",
      "Arnaud, J.A., (1973) Optics", " Ruiz-Garcia, A., (2010) J CHEM"}},
    {"WoS tab-delimited with a trailing tab",
     {{"wos-tab.txt", kWosTab}},
     1,
     2,
     2,
     2,
     {2014, 0, 1998},
     {"Marx, W., (2014) J ASSOC", "Bornmann, L., J INFORMETR, V7",
      "[Anonymous], (1998) REPORT (2) X"}},
    {"current Scopus RIS: the joined note split back",
     {{"current.ris", kRisCurrent}},
     1,
     1,
     1,
     1,
     {}},
    {"classic Scopus RIS: a hyphen in the fifth place does not end the list",
     {{"classic.ris", kRisClassic}},
     1,
     1,
     0,
     0,
     {2011, 2009, 2014},
     {"Bornmann, L., Scientific peer review (2011)", " Jean-Paul, A.",
      "Marx, W., Tracking [the] [roots] (2014)"}},
    // The run starts a paper's row at its TI line: a record without one would
    // put its values into the previous paper's row.
    {"a RIS record without a title still gets a paper row of its own",
     {{"untitled.ris",
       "TY  - JOUR\nTI  - First\nAU  - A, B.\nER  - \n\nTY  - JOUR\nAU  - C, D.\n"
       "N1  - References: X, Y., Z (1990) Q\nER  - \n"}},
     2,
     2,
     0,
     0,
     {1990}},
    {"an edited RIS export whose records start without TY",
     {{"edited.ris",
       "TI  - First\nAU  - A, B.\nER  - \n\nTI  - Second\nN1  - References: X, Y., "
       "Z (1990) Q\nER  - \n"}},
     2,
     1,
     0,
     0,
     {1990}},
    {"a paper given twice across a RIS and a CSV export is written once",
     {{"classic.ris", kRisClassic},
      {"same.csv", kCsvHeader + CsvRecord("Kiss A.", "A classic paper", "X, Y., Z (2001) Q",
                                          "2-s2.0-9", "10.1/SAME")}},
     1,
     1,
     0,
     0,
     {2011, 2009, 2014}},
};

class ConvertCase : public ::testing::TestWithParam<Case> {};

TEST_P(ConvertCase, RunFindsEveryRowAndTheSourceYear) {
  const Case& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args;
  for (const auto& [name, bytes] : c.inputs) {
    WriteFile(dir.File(name), bytes);
    args.push_back(name);
  }
  ProcessResult convert = RunConvert(dir.path(), args);
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  RunTables tables = RunAndRead(dir.path());
  EXPECT_EQ(tables.ti, c.ti);
  EXPECT_EQ(tables.au, c.au);
  EXPECT_EQ(tables.cs, c.cs);
  EXPECT_EQ(tables.kw, c.kw);
  // Whole vectors are compared, so a lost, added or misplaced reference fails here even if the
  // remaining years are right.
  EXPECT_EQ(Years(tables), c.rpy) << convert.err;
  // Both limits are needed: with too few cr rows the comparison above has already failed, and the
  // loop must not read past the end.
  for (size_t i = 0; i < c.cr_starts.size() && i < tables.cr.size(); ++i) {
    EXPECT_EQ(tables.cr[i].text.substr(0, c.cr_starts[i].size()), c.cr_starts[i]) << "cr row " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the case's own text cannot be used. The number is the
                           // position in kCases, so a case inserted higher up renumbers those
                           // after it.
                           return "Case" + std::to_string(info.index);
                         });

// The notes of the run's paper table are filled from every kind of note.
TEST(ConvertNotes, CitationCountAndCorrespondenceReachThePaperTable) {
  struct NoteCase {
    const char* name;
    std::string file, bytes;
    std::string tc, corradr_start;
  } cases[] = {
      {"joined current note", "current.ris", kRisCurrent, "12", "J. Smith; Dept A"},
      {"classic notes", "classic.ris", kRisClassic, "4", ""},
      {"CSV columns", "a.csv", kCsvHeader + CsvRecord("A B.", "T", "", "2-s2.0-1"), "7",
       "Kiss, A.; Dept A"},
      {"WoS times cited", "wos.txt", kWosPlain, "12", ""},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir.File(c.file), c.bytes);
    ProcessResult convert = RunConvert(dir.path(), {c.file});
    ASSERT_EQ(convert.exit_code, 0) << convert.err;
    RunTables tables = RunAndRead(dir.path());
    // This also guards the read of corradr[0], as RunAndRead fills both vectors in the same loop.
    ASSERT_EQ(tables.tc.size(), 1u);
    // The count has to be taken from behind the label: in the classic note "Cited By (since
    // 1996):4" it is 4, not 1996.
    EXPECT_EQ(tables.tc[0], c.tc);
    EXPECT_EQ(tables.corradr[0].substr(0, c.corradr_start.size()), c.corradr_start);
  }
}

}  // namespace
}  // namespace refyears::testing
