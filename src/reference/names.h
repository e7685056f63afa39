// Author names in the classic Scopus shape "Surname, I.", made from the shapes
// the exports use: "Kang W." (Scopus 2019 on), "Paus, Ralf" (full names),
// "Marx W" and "Richards, MP" (Web of Science).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace refyears::reference {

// True for Scopus initials: "W.", "J.J.", "K.-C.", "Th.", "M.U.".
bool IsInitials(std::string_view token);

// Initials of given names: "Ralf" -> "R.", "Mobeen Ur" -> "M.U.",
// "Jean-Paul" -> "J.-P.", "Lakmal D." -> "L.D.". Empty when no letter is found.
std::string InitialsOfGivenNames(std::string_view given);

// Initials in the classic dotted form: dotted ones as they are ("W.",
// "K.-C."), undotted ones of one to three capitals dotted ("GA" -> "G.A.",
// "M-L" -> "M.-L.", "JH." -> "J.H."). Nothing for any other token.
std::optional<std::string> ClassicInitials(std::string_view token);

// One to four words of a surname: each starts with a capital (or is a particle
// such as "van" or "de"); no digits, no full stops.
bool LooksLikeSurname(std::string_view text);

// "Kang W." -> "Kang, W."; "Van Reenen J." -> "Van Reenen, J."; "Calin GA" ->
// "Calin, G.A."; "Et al." -> "et al.". Nothing when the text is not a surname
// followed by initials, as for the name of an organisation ("Giving USA").
// With `loose_surname` the surname may be any short text without digits or
// punctuation of titles ("sirlancis M.", "Teres i Casals J.C."): for a piece
// that stands alone between "; " and can only be a name.
std::optional<std::string> FromSurnameInitials(std::string_view name, bool loose_surname = false);
// The same name appended to `out` (when given); false, with `out` as it was,
// when the text is no such name. Without `out` it only tells.
bool AppendSurnameInitials(std::string_view name, bool loose_surname, std::string* out);
bool IsSurnameInitials(std::string_view name, bool loose_surname = false);

// Web of Science: "Marx W" -> "Marx, W.", "Richards, MP" -> "Richards, M.P.",
// "Boric, Dusan" -> "Boric, D."; other shapes ("[Anonymous]", the collective
// "*BIBL NAC") are kept.
std::string FromWosName(std::string_view name);

}  // namespace refyears::reference
