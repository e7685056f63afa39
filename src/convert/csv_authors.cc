/*
 * Turns one cell of author names into a list by working out its layout from the separators. A
 * semicolon anywhere means that each piece between semicolons is one author. Without one, the
 * leading comma-separated parts decide the layout for the whole cell, and surname and initials in
 * turn is the fallback.
 */
#include "convert/csv_authors.h"

#include "base/text_util.h"
#include "reference/names.h"

namespace refyears::convert {

using reference::FromSurnameInitials;
using reference::IsInitials;

std::vector<std::string> ScopusCsvAuthors(std::string_view cell) {
  std::vector<std::string> authors;
  cell = Trim(cell);
  if (cell.empty() || cell == "[No author name available]" || cell == "NA") return authors;
  if (cell.find(';') != std::string_view::npos) {
    for (const std::string& piece : SplitTrimmed(cell, ";")) {
      std::vector<std::string> parts = SplitTrimmed(piece, ",");
      if (parts.size() >= 3 && IsInitials(parts[0])) {
        // "M.U., Rehman, Mobeen Ur": initials, surname, given names.
        authors.push_back(parts[1] + ", " + parts[0]);
      } else if (parts.size() == 2) {
        authors.push_back(parts[0] + ", " + parts[1]);
      } else if (auto name = FromSurnameInitials(piece, true)) {
        // Reached by a piece with no comma, such as "Gong B.", or one with three or more parts
        // that doesn't open with initials.
        authors.push_back(*name);
      } else {
        authors.push_back(piece);
      }
    }
    return authors;
  }
  std::vector<std::string> parts = SplitTrimmed(cell, ",");
  // Only the first part picks this layout; a later part that fails to parse is kept as it stands.
  if (!parts.empty() && FromSurnameInitials(parts[0], true)) {
    // "Aguiar L., Gagnepain P."
    for (const std::string& part : parts) {
      auto name = FromSurnameInitials(part, true);
      authors.push_back(name ? *name : part);
    }
    return authors;
  }
  // The count alone can't decide: three authors given as surname and initials also make six parts,
  // so the first must be initials and the second not.
  if (parts.size() % 3 == 0 && IsInitials(parts[0]) && !IsInitials(parts[1])) {
    // "M.U., Rehman, Mobeen Ur": initials, surname and given names in turn.
    for (size_t i = 0; i + 2 < parts.size(); i += 3)
      authors.push_back(parts[i + 1] + ", " + parts[i]);
    return authors;
  }
  // "Bornmann, L., Marx, W.": surname and initials in turn.
  for (size_t i = 0; i < parts.size(); i += 2) {
    if (i + 1 < parts.size()) {
      authors.push_back(parts[i] + ", " + parts[i + 1]);
    } else {
      authors.push_back(parts[i]);
    }
  }
  return authors;
}

}  // namespace refyears::convert
