#include "match/reference_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refyears::match {
namespace {

std::string Words(const std::vector<std::string>& words) {
  std::string joined;
  for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
  return joined;
}

// Each shape the exports and the converter write gives the first author, the
// year, the first title words, source, volume, first page and DOI, all folded.
TEST(ParseReference, ReadsEveryShape) {
  struct {
    const char* text;
    const char* surname;
    const char* initials;
    int year;
    const char* title;
    const char* source;
    const char* volume;
    const char* page;
    const char* doi;
  } cases[] = {
      // Scopus with a title, page range, notes after ". , ".
      {"Greaves, S., Kanai, Y., Muraoka, H., Shingled magnetic recording on bit patterned media "
       "(2010) IEEE Trans. Magn., 46 (6), pp. 1460-1463;",
       "greaves", "s", 2010, "shingled magnetic recording bit", "ieeetransmagn", "46", "1460", ""},
      {"Honda, N., Ouchi, K., Iwasaki, S.-I., Design consideration of ultrahigh-density media "
       "(2002) IEEE Transactions on Magnetics, 38 (4), pp. 1615-1621. , DOI "
       "10.1109/TMAG.2002.1017744, PII S0018946402056650;",
       "honda", "n", 2002, "design consideration ultrahigh density", "ieeetransactionsonmagnetics",
       "38", "1615", "10.1109/tmag.2002.1017744"},
      // Scopus without a title (and the converter's rewrite of the newer shapes).
      {"Kang, W., Huang, Y., (2016) Proc. IEEE, 104, pp. 2040-2061", "kang", "w", 2016, "",
       "procieee", "104", "2040", ""},
      {"Thiele, J.-U., (2002) J. Appl. Phys., 91, p. 6595. , 10.1063/1.1470254;", "thiele", "ju",
       2002, "", "japplphys", "91", "6595", "10.1063/1.1470254"},
      {"Chou, S.Y., (1997) J. Vac. Sci. Technol., B, 15, pp. 2897-2904;", "chou", "sy", 1997, "",
       "jvacscitechnol", "15", "2897", ""},
      {"Jaafar, M., Vázquez, M., Magnetic domain structure of nanohole arrays in Ni films (2007) "
       "J. Appl. Phys., 101 (9), p. 09F513;",
       "jaafar", "m", 2007, "magnetic domain structure nanohole", "japplphys", "101", "09f513", ""},
      {"Lodder, J.C., (2004) J. Magn. Magn. Mater., 272-276, p. 1692;", "lodder", "jc", 2004, "",
       "jmagnmagnmater", "272-276", "1692", ""},
      // A title in quotes, a letter after the year, a possessive.
      {"Oxtoby, J.C., Ulam, S.M., \u201cMeasure Preserving Homeomorphisms.\u201d (1941a) The "
       "Annals of Mathematics, 42, pp. 874-920;",
       "oxtoby", "jc", 1941, "measure preserving homeomorphisms", "theannalsofmathematics", "42",
       "874", ""},
      {"Barney, J.B., How a firm's capabilities affect boundary decisions (1999) Sloan Manag. "
       "Rev., 40 (3), pp. 137-148",
       "barney", "jb", 1999, "how firm capabilities affect", "sloanmanagrev", "40", "137", ""},
      // Web of Science, bare year or year in parentheses.
      {"Marx W, 2014, J ASSOC INF SCI TEC, V65, P751, DOI 10.1002/asi.23089", "marx", "w", 2014, "",
       "jassocinfscitec", "65", "751", "10.1002/asi.23089"},
      {"Marx W, (2014) J ASSOC INF SCI TEC, V65, P751", "marx", "w", 2014, "", "jassocinfscitec",
       "65", "751", ""},
      {"Cook G. T., 2000, DOCUMENTA PRAEHISTOR, V27, P119", "cook", "gt", 2000, "",
       "documentapraehistor", "27", "119", ""},
      {"Kim M, 2019, IEEE INT C INT ROBOT, P779, DOI [10.1109/iros40897.2019.8967968, "
       "10.1109/IROS40897.2019.8967968]",
       "kim", "m", 2019, "", "ieeeintcintrobot", "", "779", "10.1109/iros40897.2019.8967968"},
      {"CLAYPOOL GE, 1980, CHEM GEOL, V28, P199, DOI 10.1016/0009-2541(80)90047-9", "claypool",
       "ge", 1980, "", "chemgeol", "28", "199", "10.1016/0009-2541(80)90047-9"},
      // "Jr." and "et al." are no authors and no part of the title.
      {"Carr, W.J., Jr., Temperature dependence of ferromagnetic anisotropy (1958) Phys. Rev., "
       "109, pp. 1971-1976",
       "carr", "wj", 1958, "temperature dependence ferromagnetic anisotropy", "physrev", "109",
       "1971", ""},
      {"Smith, J., et al., Big collaboration paper (2001) Nature, 5, p. 1", "smith", "j", 2001,
       "big collaboration paper", "nature", "5", "1", ""},
      // The converter's rewrite of the 2025-26 layouts: the title after the year.
      {"Crouch, P.E., Grossman, R., (1993) Numerical integration of ordinary differential "
       "equations on manifolds, J. Nonlinear Sci., 3, pp. 1-33;",
       "crouch", "pe", 1993, "numerical integration ordinary differential", "jnonlinearsci", "3",
       "1", ""},
      {"Andersson, A., (2005) Nitrogen redistribution from the roots, Plant and Soil, 269, 1-2, "
       "pp. 321-332;",
       "andersson", "a", 2005, "nitrogen redistribution roots", "plantandsoil", "269", "321", ""},
      // A journal written out after the year is no title.
      {"Terris, B.D., (2009) Journal of Magnetism and Magnetic Materials, 321, pp. 512-517",
       "terris", "bd", 2009, "", "journalofmagnetismandmagneticmaterials", "321", "512", ""},
      {"Cliff, A.D., Ord, J.K., (1973) Spatial Autocorrelation of the Map, , Pion, London", "cliff",
       "ad", 1973, "", "spatialautocorrelationofthemap", "", "", ""},
      // A given name written out (only the first author is given so).
      {"Paus, Ralf, The biology of hair follicles (1999) New England Journal of Medicine, 341, 7, "
       "pp. 491-497",
       "paus", "ralf", 1999, "biology hair follicles", "newenglandjournalofmedicine", "341", "491",
       ""},
      // Books and reports: no volume, no page.
      {"Myrdal, G., (1957) Economic Theory and Under-Developed Regions, , London: Duckworth;",
       "myrdal", "g", 1957, "", "economictheoryandunderdevelopedregions", "", "", ""},
      {"Smith, J., Title of a work without a year", "smith", "j", 0, "title work without year", "",
       "", "", ""},
      {"Rossi, (1955) Why Families Move, , The Free Press, Glencoe;", "rossi", "", 1955, "",
       "whyfamiliesmove", "", "", ""},
  };
  for (const auto& c : cases) {
    ParsedReference p = ParseReference(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(p.surname, c.surname);
    EXPECT_EQ(p.initials, c.initials);
    EXPECT_EQ(p.year, c.year);
    EXPECT_EQ(Words(p.title_words), c.title);
    EXPECT_EQ(p.source, c.source);
    EXPECT_EQ(p.volume, c.volume);
    EXPECT_EQ(p.first_page, c.page);
    EXPECT_EQ(p.doi, c.doi);
    EXPECT_FALSE(p.anonymous);
  }
}

// No author at all, or an anonymous one, is marked so and has no surname; an
// author without initials is an organisation (or a bare name) and keeps its
// whole name as the surname.
TEST(ParseReference, TellsAnonymousAndCorporateAuthors) {
  struct {
    const char* text;
    bool anonymous;
    bool corporate;
    const char* surname;
    const char* title;
  } cases[] = {
      {"(2009) Angew. Chem., 121, pp. 10093-10097;", true, false, "", ""},
      {"[Anonymous], 2014, J SIGNAL PROCESSING", true, false, "", ""},
      {"Anon, (1990) Nature, 3, p. 4", true, false, "", ""},
      {"[No author name available], Power systems (1999) Source, 5, p. 1", true, false, "",
       "power systems"},
      {"World Health Organization, Global status report on alcohol and health (2014) WHO", false,
       true, "worldhealthorganization", "global status report alcohol"},
      {"English Heritage, 2001, TINT CASTL ASS SIGN", false, true, "englishheritage", ""},
      // Web of Science marks a collective author with "*": its last word is no initials.
      {"*AUSTR ICOMOS BURR, (1999) BURR CHART", false, true, "austricomosburr", ""},
      {"*AM SOC AGR ENG, 2003, HON UN SOIL LOSS EQ", false, true, "amsocagreng", ""},
  };
  for (const auto& c : cases) {
    ParsedReference p = ParseReference(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(p.anonymous, c.anonymous);
    EXPECT_EQ(p.corporate, c.corporate);
    EXPECT_EQ(p.surname, c.surname);
    EXPECT_EQ(Words(p.title_words), c.title);
  }
}

// A DOI ends at a blank, comma, semicolon or bracket, loses a final point and
// an unmatched ")", and is dropped where it runs to the end of a text long
// enough to have been cut by its 254-character field.
TEST(FindDoi, TakesTheWholeDoiOnly) {
  const std::string long_prefix(240, 'x');
  struct {
    std::string text;
    std::string doi;
  } cases[] = {
      {"A, (2001) B, 1, p. 2. , DOI 10.1115/1.1501086;", "10.1115/1.1501086"},
      {"A, (2001) B. , https://doi.org/10.2307/2295469.", "10.2307/2295469"},
      {"A, (2001) B. , doi:10.1000/ABC)", "10.1000/abc"},
      {"A, (2001) B. , 2-s2.0-60449095299 10.1109/TMAG.2008.2010636;", "10.1109/tmag.2008.2010636"},
      {"A, (2001) B, 10.12/x", ""},     // too short a registrant
      {"A, (2001) B, 10.1234/", ""},    // nothing after the "/"
      {"A, (2001) B, 110.1234/x", ""},  // not at the start of a word
      {long_prefix + " 10.1109/TMAG", ""},
      {long_prefix + " 10.1109/TMAG;", "10.1109/tmag"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindDoi(c.text), c.doi) << c.text;
}

// Nothing the parser meets makes it fail: empty, blank, punctuation, cut UTF-8.
TEST(ParseReference, TakesAnyBytes) {
  for (std::string text : {std::string(), std::string("   "), std::string(",,,(((;"),
                           std::string("Sm\xC3", 3), std::string("(2001"), std::string("a, (19"),
                           std::string("\xFF\xFE, 2001, V, P"), std::string(300, ',')}) {
    ParsedReference p = ParseReference(text);
    EXPECT_TRUE(p.title_words.size() <= 4) << text;
  }
  EXPECT_EQ(ParseReference("(2001").year, 2001);
  EXPECT_TRUE(ParseReference("").anonymous);
}

}  // namespace
}  // namespace refyears::match
