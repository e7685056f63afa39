// The References cell of a Scopus CSV export: its layout told apart per cell,
// split into whole references, and each written so that the run's year rule
// reads the year the source gives.
#include "convert/reference_layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/names.h"
#include "convert/reference_shape.h"
#include "convert/year_rule.h"

namespace refyears::convert {
namespace {

std::vector<std::string> Written(const std::string& cell, Layout layout) {
  std::vector<std::string> texts;
  std::vector<std::string> changes;
  for (ReferenceParts& parts : SplitReferences(cell, layout)) {
    texts.push_back(FinishReference(std::move(parts), changes).text);
  }
  return texts;
}

// Each layout is recognised from the cell alone.
TEST(ReferenceLayouts, EachLayoutIsToldFromTheCell) {
  struct {
    const char* cell;
    Layout layout;
  } cases[] = {
      {"Bornmann, L., Daniel, H.-D., Convergent validation (2007) J. Informetr., 1 (3), pp. "
       "204-213; Marx, W., Tracking (2014) JASIST, 65",
       Layout::kClassic},
      {"Kang W., Huang Y., Proc. IEEE, 104, pp. 2040-2061, (2016); Nagaosa N., Tokura Y., Nat. "
       "Nanotechnol., 8, pp. 899-911, (2013)",
       Layout::kYearLast},
      {"Cheng M.; Xue Y.; Cui M., Global burden, Spine, 50, (2025); Li T.; Yan J., Robots, Ann "
       "Med, 57, (2025)",
       Layout::kSplitAuthors},
      {"Paus, Ralf, The biology of hair follicles, New England Journal of Medicine, 341, 7, pp. "
       "491-497, (1999); Zhu, Jinwen, Weed research status, Crop Protection, 134, (2020)",
       Layout::kFirstAuthorFull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectLayout(c.cell, Layout::kNone), c.layout) << c.cell;
  }
}

// Surnames without initials, as old layout b references have them, are not
// the full names of layout d, which gives at most 10 references.
TEST(ReferenceLayouts, SurnamesWithoutInitialsInALongCellAreNoFullNames) {
  std::string cell;
  for (int i = 0; i < 11; ++i) {
    cell += "Angus, Armstrong, deReuck, Carbon Dioxide, 3, (1976); ";
  }
  cell += "Kittel, Rev. Mod. Phys., 21, (1949)";
  EXPECT_EQ(DetectLayout(cell, Layout::kNone), Layout::kYearLast);
  EXPECT_EQ(Written(cell, Layout::kYearLast).back(), "(1949) Kittel, Rev. Mod. Phys., 21");
}

// Layout a split as c would glue its references together, and c split as a
// would make one reference of every co-author: both are checked.
TEST(ReferenceLayouts, ClassicAndSplitAuthorCellsGiveTheirReferencesWhole) {
  const std::string classic =
      "Bornmann, L., Daniel, H.-D., Convergent (2007) J. Inf., 1 (3); Marx, W., Other (2014) S; "
      "Gigerenzer, G., Gaissmaier, W., Heuristic decision making (2011) Annu. Rev. Psychol., 62";
  EXPECT_EQ(
      Written(classic, DetectLayout(classic, Layout::kNone)),
      (std::vector<std::string>{"Bornmann, L., Daniel, H.-D., Convergent (2007) J. Inf., 1 (3)",
                                "Marx, W., Other (2014) S",
                                "Gigerenzer, G., Gaissmaier, W., Heuristic decision making "
                                "(2011) Annu. Rev. Psychol., 62"}));
  const std::string split =
      "Cheng M.; Xue Y.; Cui M., Global burden, Spine, 50, pp. E128-E139, (2025); Lysenko S., "
      "The role of AI, Econ. Aff., 69, (2024); Sengar S. S.; Hasan A. B., Generative AI, "
      "Multimedia Tools and Applications; The global epidemic of low back pain, Lancet, (2023)";
  EXPECT_EQ(Written(split, DetectLayout(split, Layout::kNone)),
            (std::vector<std::string>{
                "Cheng, M., Xue, Y., Cui, M., (2025) Global burden, Spine, 50, pp. E128-E139",
                "Lysenko, S., (2024) The role of AI, Econ. Aff., 69",
                "Sengar, S.S., Hasan, A.B., Generative AI, Multimedia Tools and Applications",
                "(2023) The global epidemic of low back pain, Lancet"}));
}

TEST(ReferenceLayouts, WebOfScienceReferencesGetTheirYearInParentheses) {
  struct {
    const char* reference;
    const char* written;
    int year;
  } cases[] = {
      {"Marx W, 2014, J ASSOC INF SCI TEC, V65, P751",
       "Marx, W., (2014) J ASSOC INF SCI TEC, V65, P751", 2014},
      {"ALLEN PJ, 1966, AM J PHYS, V34, P1185, DOI 10.1119/1.1972585",
       "ALLEN, P.J., (1966) AM J PHYS, V34, P1185, DOI 10.1119/1.1972585", 1966},
      {"Smith J, J ASSOC INF SCI TEC, V65, P751", "Smith, J., J ASSOC INF SCI TEC, V65, P751", 0},
      // Without a year no parenthesis may be read as one.
      {"Doe J, HANDBOOK (2) PART, V3", "Doe, J., HANDBOOK [2] PART, V3", 0},
      {"*WHO, 2010, GLOB REP", "*WHO, (2010) GLOB REP", 2010},
  };
  for (const auto& c : cases) {
    std::vector<std::string> changes;
    CitedReference written = FinishReference(WosReferenceParts(c.reference), changes);
    EXPECT_EQ(written.text, c.written);
    EXPECT_EQ(written.year, c.year);
    EXPECT_EQ(RunYearRule(written.text), c.year) << written.text;
  }
}

// The run's rule: the number after the first "(", else after the first "("
// behind the first ")".
TEST(YearRule, ReadsAsTheRunReads) {
  struct {
    const char* text;
    int year;
  } cases[] = {
      {"Smith, J., (2001) Title, 3, pp. 1-2", 2001},
      {"(Some Org) Report (1998)", 1998},
      {"Smith, J., Title of a work without a year", 0},
      {"Doe, A., (In press) Journal", 0},
      {"Smith, J. (Ed.) 1999, Title", 199},
      {"Kiss, A., (2001a) Title", 2001},
      {"Smith, J., ( 2001) Title", 200},
      {"Kiss, A., (-123) x (1999)", 1999},
      {"Part 1) Smith, (n.d.) Title (2003)", 0},
      {"Title (", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RunYearRule(c.text), c.year) << c.text;
}

// Too long for one staging record: the authors go first, then the text is cut,
// and the year still reads.
TEST(FinishReference, ShortensTheAuthorListBeforeCuttingAndKeepsTheYear) {
  std::vector<std::string> authors;
  for (int i = 0; i < 200; ++i) authors.push_back("Surname, A.");
  std::vector<std::string> changes;
  CitedReference many =
      FinishReference(YearFirst(authors, "Title, Phys. Rev. D, 86", 2012), changes);
  EXPECT_EQ(many.text, "Surname, A., et al., (2012) Title, Phys. Rev. D, 86");
  ASSERT_EQ(changes.size(), 1u);

  changes.clear();
  std::string title(2000, 'x');
  CitedReference cut =
      FinishReference(ClassicParts("Kiss, A., " + title + " (1999) Source"), changes);
  EXPECT_LE(cut.text.size(), kMaxReferenceBytes);
  EXPECT_EQ(RunYearRule(cut.text), 1999) << cut.text.substr(0, 40);
  EXPECT_FALSE(changes.empty());
}

TEST(Names, ScopusAuthorCellsInEveryEraGiveClassicNames) {
  struct {
    const char* cell;
    std::vector<std::string> authors;
  } cases[] = {
      {"Aguiar L., Gagnepain P.", {"Aguiar, L.", "Gagnepain, P."}},
      {"Gong B.; Van Reenen J.; Siu K.-C.", {"Gong, B.", "Van Reenen, J.", "Siu, K.-C."}},
      {"Bornmann, L., Daniel, H.-D.", {"Bornmann, L.", "Daniel, H.-D."}},
      {"M.U., Rehman, Mobeen Ur; H., Eesaar, Hassan", {"Rehman, M.U.", "Eesaar, H."}},
      {"M.U., Rehman, Mobeen Ur", {"Rehman, M.U."}},
      {"[No author name available]", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScopusCsvAuthors(c.cell), c.authors) << c.cell;
}

}  // namespace
}  // namespace refyears::convert
