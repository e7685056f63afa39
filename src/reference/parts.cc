/*
 * Builds a reference's text together with the byte offsets that describe it. The authors are laid
 * down first, each span taken as its name is appended, then the year and the rest follow. Offsets,
 * unlike views, stay valid when the string reallocates.
 */
#include "reference/parts.h"

#include "reference/written_reader.h"

namespace refyears::reference {

namespace {

uint32_t At(size_t position) { return static_cast<uint32_t>(position); }

// The authors joined by ", ", then ", " and the rest when there is one.
Parts Compose(const std::vector<std::string>& authors, size_t rest_size) {
  Parts parts;
  size_t size = rest_size + 2;
  for (const std::string& author : authors) size += author.size() + 2;
  parts.text.reserve(size);
  parts.at.authors.reserve(authors.size());
  for (const std::string& author : authors) {
    if (!parts.text.empty()) parts.text += ", ";
    size_t begin = parts.text.size();
    parts.text += author;
    parts.at.authors.push_back(ReadName(parts.text, {At(begin), At(parts.text.size())}));
  }
  // The empty test must come first, since front() needs an author.
  parts.at.anonymous =
      parts.at.authors.empty() || IsAnonymousAuthor(parts.Part(parts.at.authors.front().surname));
  if (!parts.text.empty() && rest_size != 0) parts.text += ", ";
  parts.at.rest = At(parts.text.size());
  return parts;
}

}  // namespace

Parts WithYearFirst(const Parts& parts, int year) {
  std::vector<std::string> authors;
  authors.reserve(parts.at.authors.size());
  // Names are copied out because their spans fit only the old text; YearFirst reads them anew.
  for (const Name& name : parts.at.authors) authors.emplace_back(parts.Part(name.Whole()));
  return YearFirst(authors, std::string_view(parts.text).substr(parts.at.rest), year);
}

void AppendToRest(Parts& parts, std::string_view text) {
  // An empty rest starts after a new separator; later calls append directly.
  if (parts.at.rest == parts.text.size() && !parts.text.empty()) {
    parts.text += ", ";
    parts.at.rest = At(parts.text.size());
  }
  parts.text += text;
}

Parts YearFirst(const std::vector<std::string>& authors, std::string_view rest, int year) {
  if (year <= 0) {
    Parts parts = Compose(authors, rest.size());
    parts.text += rest;
    return parts;
  }
  std::string digits = std::to_string(year);
  // The 3 covers both parentheses and the blank, and makes Compose write the separator even when
  // the rest is empty.
  Parts parts = Compose(authors, digits.size() + 3 + rest.size());
  parts.at.year_value = year;
  // "Kang, W." with 2004 and "Nature" gives "Kang, W., (2004) Nature": rest is 10, year 10 to 16.
  parts.at.year.begin = At(parts.text.size());
  parts.text += '(';
  parts.text += digits;
  parts.text += ')';
  parts.at.year.end = At(parts.text.size());
  if (!rest.empty()) {
    parts.text += ' ';
    parts.text += rest;
  }
  return parts;
}

}  // namespace refyears::reference
