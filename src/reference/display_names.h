// Author names of the free sources in the classic "Surname, I." shape. They
// come as whole names without a mark where the surname begins: OpenAlex's
// "Francesca De Felice", Crossref references' "F.R. Bach"; Crossref works
// give the parts ("family", "given").
#pragma once

#include <string>
#include <string_view>

namespace refyears::reference {

// "Francesca De Felice" -> "De Felice, F."; "F.R. Bach" -> "Bach, F.R.";
// "Bach F.R." -> "Bach, F.R."; "Smith, John" -> "Smith, J."; a single word
// (an organisation or a mononym) as it is.
std::string SurnameFirst(std::string_view name);

// "Candès" and "Emmanuel J." -> "Candès, E.J."; without given names the
// family name alone.
std::string FamilyGiven(std::string_view family, std::string_view given);

}  // namespace refyears::reference
