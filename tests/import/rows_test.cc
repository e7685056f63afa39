/*
 * Checks how author, address and keyword values are cut into parts and stored as rows. The first
 * two tests hand strings straight to SplitAddress and SplitAuthor, while the last two run a small
 * export through ParseExport and read back the au, cs and kw tables it leaves. Those reads need
 * the parse to have run first, and the ScratchDir to live until the last of them. ExpectRow
 * compares the stored fields with the expected ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/author_address_keyword.h"
#include "import_fixture.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::Export;
using testing::ParseExport;
using testing::Printable;
using testing::ReadRows;
using testing::Row;
using testing::ScratchDir;

// The address splits cut at commas and skip the one character after a comma:
// parts separated by ", " come out whole, other separators lose a character.
TEST(AddressSplit, FollowsTheWorkedExamples) {
  // The univ split works on after_dept, and street and city both come from after_univ: street ends
  // at its first comma, city at its last. Country follows the last comma of the whole address.
  // With no comma the head is empty and one character is still dropped, so "Country F" gives
  // "ountry F", then "untry F" after the second split. A semicolon separates nothing: two joined
  // addresses are split as one, with "Country J" as the country.
  const struct {
    std::string address;
    // Filled by position, so the braces below depend on the order of the members in AddressParts.
    AddressParts expected;  // dept, after_dept, univ, after_univ, street, city, country
  } cases[] = {
      {"Country F", {"", "ountry F", "", "untry F", "", "", "ountry F"}},
      {"Dept A, Country F", {"Dept A", "Country F", "", "ountry F", "", "", "Country F"}},
      {"Dept A, Univ B, Country F",
       {"Dept A", "Univ B, Country F", "Univ B", "Country F", "", "", "Country F"}},
      {"Dept A, Univ B, City E, Country F",
       {"Dept A", "Univ B, City E, Country F", "Univ B", "City E, Country F", "City E", "City E",
        "Country F"}},
      {"Dept A, Univ B, Street C, City E, Country F",
       {"Dept A", "Univ B, Street C, City E, Country F", "Univ B", "Street C, City E, Country F",
        "Street C", "Street C, City E", "Country F"}},
      {"Dept A, Univ B, Street C, Box D, City E, Country F",
       {"Dept A", "Univ B, Street C, Box D, City E, Country F", "Univ B",
        "Street C, Box D, City E, Country F", "Street C", "Street C, Box D, City E", "Country F"}},
      {"Dept A,Univ B,City E,Country F",
       {"Dept A", "niv B,City E,Country F", "niv B", "ity E,Country F", "ity E", "ity E",
        "ountry F"}},
      {", Country F", {"", "Country F", "", "ountry F", "", "", "Country F"}},
      {"Dept A, Univ B, City E, Country F,",
       {"Dept A", "Univ B, City E, Country F,", "Univ B", "City E, Country F,", "City E",
        "City E, Country F", ""}},
      {"Dept A, Univ B, City E, Country F; Dept G, Univ H, City I, Country J",
       {"Dept A", "Univ B, City E, Country F; Dept G, Univ H, City I, Country J", "Univ B",
        "City E, Country F; Dept G, Univ H, City I, Country J", "City E",
        "City E, Country F; Dept G, Univ H, City I", "Country J"}},
      {"", {"", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    const AddressParts got = SplitAddress(c.address);
    const AddressParts& want = c.expected;
    EXPECT_EQ(got.dept, want.dept) << "dept of '" << c.address << "'";
    EXPECT_EQ(got.after_dept, want.after_dept) << "the text after dept of '" << c.address << "'";
    EXPECT_EQ(got.univ, want.univ) << "univ of '" << c.address << "'";
    EXPECT_EQ(got.after_univ, want.after_univ) << "the text after univ of '" << c.address << "'";
    EXPECT_EQ(got.street, want.street) << "street of '" << c.address << "'";
    EXPECT_EQ(got.city, want.city) << "city of '" << c.address << "'";
    EXPECT_EQ(got.country, want.country) << "country of '" << c.address << "'";
  }
}

// An author's last name stands before the first comma, the initials from
// the second character after it.
TEST(AuthorSplit, FollowsTheWorkedExamples) {
  // Only the first comma counts, so "Kiss, Jr., A." keeps "Jr., A." as initials. Without a comma
  // the last name is empty and the initials start at the second character: "Kiss A." gives "iss
  // A.".
  const struct {
    std::string author;
    std::string last_name;
    std::string initials;
  } cases[] = {
      {"Kiss, A.", "Kiss", "A."},
      {"van der Berg, J.A.", "van der Berg", "J.A."},
      {"Kiss, Jr., A.", "Kiss", "Jr., A."},
      {"Kiss,A.", "Kiss", "."},
      {"Kiss A.", "", "iss A."},
      {"Kiss,", "Kiss", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const AuthorName got = SplitAuthor(c.author);
    EXPECT_EQ(got.last_name, c.last_name) << "last name of '" << c.author << "'";
    EXPECT_EQ(got.initials, c.initials) << "initials of '" << c.author << "'";
  }
}

// Compares only the fields named in `expected`; a field left out of it is not checked, so a caller
// can leave out what its case does not concern. A mismatch does not stop the test, and `what`
// tells which row failed.
void ExpectRow(const Row& row, const Row& expected, const std::string& what) {
  for (const auto& [field, value] : expected) {
    EXPECT_EQ(row.at(field), value)
        << what << ": field " << field << " is '" << Printable(row.at(field)) << "'";
  }
}

// Each author, address and keyword line makes one row under the number of
// its paper, also before the paper's title line; values are cut to their
// fields, the parts are taken from the whole value.
TEST(AuthorAddressKeywordRows, AreWrittenUnderThePaperNumber) {
  // 287 bytes: 16 before the run of 's', 260 in it and 11 after. The 250 bytes that cs keeps end
  // inside the run, so "Country F" can only come from the uncut value.
  const std::string long_address = "Dept A, Univ B, " + std::string(260, 's') + ", Country F";
  ScratchDir dir;
  ParseExport(Export({
      "TY  - JOUR",
      "AU  - Early, E.",
      "TI  - First",
      "AU  - Kiss, A.",
      "AU  - " + std::string(40, 'L') + ", " + std::string(35, 'I'),
      "AU  - ",
      "AD  - Dept A, Univ B, City E, Country F",
      "AD  - " + long_address,
      "KW  - " + std::string(31, 'k'),
      "ER  - ",
      "",
      "TY  - JOUR",
      "TI  - Second",
      "KW  - word",
      "ER  - ",
  }));

  const std::vector<Row> au = ReadRows("au");
  // Fatal, since the indexing below would run past the end of a shorter vector. The four rows
  // include the one for the empty AU line.
  ASSERT_EQ(au.size(), 4u);
  ExpectRow(au[0], {{"nr", "n1"}, {"au", "Early, E."}, {"lastn", "Early"}, {"init", "E."}},
            "author before the title");
  ExpectRow(au[1], {{"nr", "n1"}, {"au", "Kiss, A."}, {"lastn", "Kiss"}, {"init", "A."}}, "author");
  // The whole value is 77 bytes and its first 30 are all 'L', with no comma among them. Finding
  // 'I' in init shows that the split comes before the cut.
  ExpectRow(au[2],
            {{"au", std::string(30, 'L')},
             {"lastn", std::string(30, 'L')},
             {"init", std::string(30, 'I')}},
            "long author");
  ExpectRow(au[3], {{"nr", "n1"}, {"au", ""}, {"lastn", ""}, {"init", ""}}, "empty author");

  const std::vector<Row> cs = ReadRows("cs");
  ASSERT_EQ(cs.size(), 2u);
  // Only one comma follows the univ part, so it is both the first and the last there, and street
  // and city are both "City E".
  ExpectRow(cs[0],
            {{"nr", "n1"},
             {"cs", "Dept A, Univ B, City E, Country F"},
             {"dept", "Dept A"},
             {"univ", "Univ B"},
             {"city", "City E"},
             {"street", "City E"},
             {"country", "Country F"}},
            "address");
  // The 260 's' between univ and country are both street and city, each cut to its own width: 90
  // and 60.
  ExpectRow(cs[1],
            {{"cs", long_address.substr(0, 250)},
             {"street", std::string(90, 's')},
             {"city", std::string(60, 's')},
             {"country", "Country F"}},
            "address longer than its field");

  const std::vector<Row> kw = ReadRows("kw");
  ASSERT_EQ(kw.size(), 2u);
  ExpectRow(kw[0], {{"nr", "n1"}, {"kw", std::string(30, 'k')}}, "long keyword");
  // The second paper's title raises the number to n2, and its keyword is filed there.
  ExpectRow(kw[1], {{"nr", "n2"}, {"kw", "word"}}, "keyword of the second paper");
}

// With CR LF line ends the CR that ends a value is stored where the value
// ends; the parts that end before a comma carry none.
TEST(AuthorAddressKeywordRows, KeepTheCrOfCrLfInput) {
  ScratchDir dir;
  // The second argument ends every line with CR LF in place of the default line end.
  ParseExport(Export({"TY  - JOUR", "TI  - T", "AU  - Kiss, A.",
                      "AD  - Dept A, Univ B, City E, Country F", "KW  - word"},
                     "\r\n"));
  const std::vector<Row> au = ReadRows("au");
  const std::vector<Row> cs = ReadRows("cs");
  const std::vector<Row> kw = ReadRows("kw");
  ASSERT_EQ(au.size(), 1u);
  ASSERT_EQ(cs.size(), 1u);
  ASSERT_EQ(kw.size(), 1u);
  ExpectRow(au[0], {{"au", "Kiss, A.\r"}, {"lastn", "Kiss"}, {"init", "A.\r"}}, "author");
  // Country runs to the end of the value and so takes the CR with it; city ends at the last comma
  // and does not.
  ExpectRow(cs[0],
            {{"cs", "Dept A, Univ B, City E, Country F\r"},
             {"dept", "Dept A"},
             {"univ", "Univ B"},
             {"city", "City E"},
             {"street", "City E"},
             {"country", "Country F\r"}},
            "address");
  ExpectRow(kw[0], {{"kw", "word\r"}}, "keyword");
}

}  // namespace
}  // namespace refyears
