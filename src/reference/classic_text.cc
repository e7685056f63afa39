#include "reference/classic_text.h"

#include <string>
#include <vector>

#include "reference/names.h"

namespace refyears::reference {

Parts ClassicParts(std::string_view text) {
  std::vector<std::string> authors;
  size_t at = 0;
  // Leading pairs "Surname, I., " (exact ", " separators, so that joining the
  // parts again gives the text back unchanged).
  while (true) {
    size_t comma = text.find(", ", at);
    if (comma == std::string_view::npos || comma == at) break;
    std::string_view surname = text.substr(at, comma - at);
    if (surname.find('(') != std::string_view::npos || surname.find(';') != std::string_view::npos)
      break;
    size_t after = comma + 2;
    size_t next = text.find(", ", after);
    size_t initials_end = next == std::string_view::npos ? text.size() : next;
    std::string_view initials = text.substr(after, initials_end - after);
    if (!IsInitials(initials)) break;
    authors.emplace_back(text.substr(at, initials_end - at));
    if (next == std::string_view::npos) {
      // The text is nothing but authors.
      at = text.size();
      break;
    }
    at = next + 2;
  }
  return AuthorsAndRest(authors, text.substr(at));
}

}  // namespace refyears::reference
