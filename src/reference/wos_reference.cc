/*
 * Splits a reference at ", ", takes an optional author and a bare year off the front, and passes
 * them with the rejoined remainder to YearFirst.
 */
#include "reference/wos_reference.h"

#include <string>
#include <vector>

#include "base/text_util.h"
#include "reference/names.h"
#include "reference/year_rule.h"

namespace refyears::reference {

Parts WosReferenceParts(std::string_view reference) {
  std::vector<std::string_view> fields = SplitViews(reference, ", ");
  if (fields.empty()) return {};
  size_t at = 0;
  std::vector<std::string> authors;
  int year = BareYear(fields[0]);
  if (year != 0) {
    at = 1;  // no author: "2014, J ASSOC INF SCI TEC"
  } else {
    authors.push_back(FromWosName(fields[0]));
    at = 1;
    // The assignment is intended: when the second field is no year, `year` is 0 and `at` stays 1,
    // so that field opens the rest instead of being dropped.
    if (fields.size() > 1 && (year = BareYear(fields[1])) != 0) at = 2;
  }
  std::string rest;
  for (size_t i = at; i < fields.size(); ++i) {
    if (!rest.empty()) rest += ", ";
    rest.append(fields[i]);
  }
  return YearFirst(authors, rest, year);
}

}  // namespace refyears::reference
