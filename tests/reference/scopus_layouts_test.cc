// The References cell of a Scopus CSV export: its layout told apart per cell,
// split into whole references, and each written so that the run's year rule
// reads the year the source gives.
#include "reference/scopus_layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/classic_text.h"
#include "reference/names.h"
#include "reference/wos_reference.h"
#include "reference/writing.h"
#include "reference/year_rule.h"

namespace refyears::reference {
namespace {

std::vector<std::string> Written(const std::string& cell, Layout layout) {
  std::vector<std::string> texts;
  std::vector<std::string> changes;
  for (Parts& parts : SplitReferences(cell, layout)) {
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
      "Multimedia Tools and Applications; Davenport T.; Kalakota R., The potential, Future "
      "Healthc J, 6, (2019)";
  EXPECT_EQ(Written(split, DetectLayout(split, Layout::kNone)),
            (std::vector<std::string>{
                "Cheng, M., Xue, Y., Cui, M., (2025) Global burden, Spine, 50, pp. E128-E139",
                "Lysenko, S., (2024) The role of AI, Econ. Aff., 69",
                "Sengar, S.S., Hasan, A.B., Generative AI, Multimedia Tools and Applications",
                "Davenport, T., Kalakota, R., (2019) The potential, Future Healthc J, 6"}));
}

// In layouts b, c and d a piece between "; " starts a reference only after
// one that ends in "(YYYY)" or where it begins an author list: a title or
// source may hold "; ", and layout c co-authors come in any form. Cells cut
// down from real exports.
TEST(ReferenceLayouts, APieceStartsAReferenceOnlyAfterAYearOrWithAnAuthorList) {
  struct {
    const char* from;
    Layout layout;
    const char* cell;
    std::vector<std::string> written;
    std::vector<int> gathered;  // the references gathered from several pieces
  } cases[] = {
      {"bibx_2025_scopus_b",
       Layout::kYearLast,
       "Yang F.J., Yang C.P., The influence of annealing on the; microstructure of FeCo thin "
       "films, J. Mater. Sci.: Mater. Electron., 28, 16, pp. 11733-11737, (2017); Kang W., "
       "Proc. IEEE, 104, (2016)",
       {"Yang, F.J., Yang, C.P., (2017) The influence of annealing on the; microstructure of "
        "FeCo thin films, J. Mater. Sci.: Mater. Electron., 28, 16, pp. 11733-11737",
        "Kang, W., (2016) Proc. IEEE, 104"},
       {1}},
      {"litstudy_2023_scopus_b",
       Layout::kYearLast,
       "Stewart K.A., Teaching Corner, Journal of Bioethical Inquiry; J Bioeth Inq, 12, 1, pp. "
       "57-61, (2015)",
       {"Stewart, K.A., (2015) Teaching Corner, Journal of Bioethical Inquiry; J Bioeth Inq, 12, "
        "1, pp. 57-61"},
       {1}},
      {"bibx_2025_scopus_b: names without a reference, then an elided particle",
       Layout::kYearLast,
       "Nishino M., Miyashita S.; d'Aquino M., Serpico C., Fast switching, J. Appl. Phys., 95, "
       "(2004)",
       {"Nishino, M., Miyashita, S.",
        "d'Aquino, M., Serpico, C., (2004) Fast switching, J. Appl. "
        "Phys., 95"},
       {}},
      {"tesisdoi_2026_scopus_c",
       Layout::kSplitAuthors,
       "Maaten Der L.Van; Hinton G., Visualizing data using t-sne, J. Mach. Learn. Res., 9, "
       "(2008); Sadegh M.; Milajerdi; Eshete B., Propatrol, ICISS, (2018); Smith J.; Doe A., "
       "Part one; part two, J, 3, (2020); TechTarget Search Security Website; How to Define "
       "SIEM Strategy, Gartner, (2019); Streamlit Documentation; LangChain Documentation",
       {"Maaten Der L.Van, Hinton, G., (2008) Visualizing data using t-sne, J. Mach. Learn. Res., "
        "9",
        "Sadegh, M., Milajerdi, Eshete, B., (2018) Propatrol, ICISS",
        "Smith, J., Doe, A., (2020) Part one; part two, J, 3", "TechTarget Search Security Website",
        "(2019) How to Define SIEM Strategy, Gartner", "Streamlit Documentation",
        "LangChain Documentation"},
       {3}},
      {"agridata_2025_scopus_d",
       Layout::kFirstAuthorFull,
       "Adkins, Steve William, Biology, ecology and management of parthenium weed, Pest "
       "Management Science, 70, 7, pp. 1023-1029, (2014); Chaerani, R., Tomato early blight, J. "
       "Gen. Plant Pathol., 72, (2006); Cleland, John G.F., World Population Growth; Past, "
       "Present and Future, Environmental and Resource Economics, 55, 4, (2013)",
       {"Adkins, S.W., (2014) Biology, ecology and management of parthenium weed, Pest "
        "Management Science, 70, 7, pp. 1023-1029",
        "Chaerani, R., (2006) Tomato early blight, J. Gen. Plant Pathol., 72",
        "Cleland, J.G.F., (2013) World Population Growth; Past, Present and Future, "
        "Environmental and Resource Economics, 55, 4"},
       {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    std::vector<std::string> texts;
    std::vector<int> gathered;
    std::vector<std::string> changes;
    for (Parts& parts : SplitReferences(c.cell, c.layout)) {
      for (const std::string& note : parts.notes) {
        if (note.starts_with("gathered from")) gathered.push_back(texts.size() + 1);
      }
      texts.push_back(FinishReference(std::move(parts), changes).text);
    }
    EXPECT_EQ(texts, c.written);
    EXPECT_EQ(gathered, c.gathered);
  }
}

// A name that is not a surname with initials is kept as written.
TEST(Names, CollectiveAuthorsAreKeptAsWritten) {
  std::vector<std::string> changes;
  EXPECT_EQ(Written("Giving USA, (2014); Calin GA, Title, J, (2010)", Layout::kYearLast),
            (std::vector<std::string>{"(2014) Giving USA", "Calin, G.A., (2010) Title, J"}));
  EXPECT_EQ(FinishReference(WosReferenceParts("*BIBL NAC, 1590, LIVR NAUT UNPUB"), changes).text,
            "*BIBL NAC, (1590) LIVR NAUT UNPUB");
  EXPECT_EQ(FromWosName("*EASTM KOD CO"), "*EASTM KOD CO");
  EXPECT_EQ(FromWosName("Marx W"), "Marx, W.");
  EXPECT_EQ(FromSurnameInitials("What Is Explainable AI"), std::nullopt);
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

}  // namespace
}  // namespace refyears::reference
