/*
 * Splits author and address lines at their commas and appends them, with keywords, as table rows.
 * Each append selects its area before DBAPPEND, since the FieldPut calls name no table; it leaves
 * that area selected, so a caller needing another must select it again.
 */
#include "import/author_address_keyword.h"

#include "storage/layouts.h"
#include "storage/workareas.h"

namespace refyears {
namespace {

constexpr int kAuthorArea = area::kAuthors;
constexpr int kAddressArea = area::kAddresses;
constexpr int kKeywordArea = area::kKeywords;

Text BeforeFirstComma(std::string_view x) { return SUBSTR(x, 1, AT(",", x) - 1); }
Text BeforeLastComma(std::string_view x) { return SUBSTR(x, 1, RAT(",", x) - 1); }
Text AfterFirstComma(std::string_view x) { return SUBSTR(x, AT(",", x) + 2); }
Text AfterLastComma(std::string_view x) { return SUBSTR(x, RAT(",", x) + 2); }

}  // namespace

AuthorName SplitAuthor(std::string_view value) {
  return AuthorName{BeforeFirstComma(value), AfterFirstComma(value)};
}

// Each step works on what the one before left, so the order matters. With few parts, fields run
// empty or repeat: "Dept A, Univ B, City E, Italy" gives "City E" as both street and city, and
// "Dept A, Univ B, Italy" leaves both empty.
AddressParts SplitAddress(std::string_view value) {
  AddressParts parts;
  parts.country = AfterLastComma(value);
  parts.dept = BeforeFirstComma(value);
  parts.after_dept = AfterFirstComma(value);
  parts.univ = BeforeFirstComma(parts.after_dept);
  parts.after_univ = AfterFirstComma(parts.after_dept);
  parts.street = BeforeFirstComma(parts.after_univ);
  parts.city = BeforeLastComma(parts.after_univ);
  return parts;
}

void AppendAuthorRow(std::string_view paper, std::string_view value) {
  const AuthorName name = SplitAuthor(value);
  DBSELECTAREA(kAuthorArea);
  DBAPPEND();
  FieldPut("nr", paper);
  FieldPut("au", value);
  FieldPut("lastn", name.last_name);
  FieldPut("init", name.initials);
}

void AppendAddressRow(std::string_view paper, std::string_view value) {
  const AddressParts parts = SplitAddress(value);
  DBSELECTAREA(kAddressArea);
  DBAPPEND();
  FieldPut("nr", paper);
  FieldPut("cs", value);
  FieldPut("country", parts.country);
  FieldPut("dept", parts.dept);
  FieldPut("univ", parts.univ);
  FieldPut("city", parts.city);
  FieldPut("street", parts.street);
}

void AppendKeywordRow(std::string_view paper, std::string_view value) {
  DBSELECTAREA(kKeywordArea);
  DBAPPEND();
  FieldPut("nr", paper);
  FieldPut("kw", value);
}

}  // namespace refyears
