// Whole author names of the free sources turned into "Surname, I.".
#include "reference/display_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace refyears::reference {
namespace {

// Checks that a whole name and a name already split into family and given parts end in the same
// shape, surname first with initials closed up. Particles stay with the surname, and a name of
// blanks gives an empty string.
TEST(SurnameFirst, PutsTheSurnameFirstWithInitials) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Francesca De Felice", "De Felice, F."},
      {"Derek J. de Solla Price", "de Solla Price, D.J."},
      {"Nees Jan van Eck", "van Eck, N.J."},
      {"Jean-Paul Sartre", "Sartre, J.-P."},
      {"F.R. Bach", "Bach, F.R."},
      {"J. M. Borwein", "Borwein, J.M."},
      {"Bach F.R.", "Bach, F.R."},
      {"Smith, John", "Smith, J."},
      {"Aristotle", "Aristotle"},
      {"  ", ""},
  };
  for (const auto& [name, shaped] : cases) EXPECT_EQ(SurnameFirst(name), shaped) << name;
  EXPECT_EQ(FamilyGiven("Candès", "Emmanuel J."), "Candès, E.J.");
  EXPECT_EQ(FamilyGiven("Candès", "E.J."), "Candès, E.J.");
  // Without given names the family name stands alone, with no trailing comma.
  EXPECT_EQ(FamilyGiven("WHO", ""), "WHO");
}

}  // namespace
}  // namespace refyears::reference
