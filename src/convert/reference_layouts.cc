#include "convert/reference_layouts.h"

#include <optional>
#include <string>

#include "convert/names.h"
#include "convert/text_util.h"
#include "convert/year_rule.h"

namespace refyears::convert {

namespace {

// "Cheng M.": a piece that is one author name and nothing else.
bool IsBareAuthor(std::string_view piece) {
  return piece.find(',') == std::string_view::npos && IsSurnameInitials(piece, true);
}

// "Ralf", "Mobeen Ur", "Jean-Paul", "Lakmal D.": given names written out;
// a full stop only after a one-letter initial.
bool LooksLikeGivenNames(std::string_view field) {
  field = Trim(field);
  if (field.empty() || field.size() > 40 || IsInitials(field)) return false;
  std::vector<std::string_view> words = SplitViews(field, " ");
  if (words.empty() || words.size() > 4) return false;
  for (std::string_view word : words) {
    if (IsAsciiLower(word[0]) || IsAsciiDigit(word[0])) return false;
    for (char c : word) {
      if (IsAsciiDigit(c) || c == '(' || c == ':' || c == '&' || c == ',') return false;
    }
    size_t dot = word.find('.');
    if (dot != std::string_view::npos && !(dot == 1 && word.size() == 2)) return false;
  }
  return true;
}

// Layout d: "Paus, Ralf, The biology of hair follicles, ..." - a surname, the
// given names, then a field that is no name.
bool LooksLikeFullFirstAuthor(std::string_view piece) {
  std::vector<std::string_view> fields = SplitViews(piece, ", ");
  if (fields.size() < 3) return false;
  return LooksLikeSurname(fields[0]) && !IsSurnameInitials(fields[0]) &&
         LooksLikeGivenNames(fields[1]) && !LooksLikeSurname(fields[2]);
}

// The text of a piece without its closing ", (YYYY)".
std::string_view WithoutTrailingYear(std::string_view piece, const YearToken& token) {
  std::string_view body = Trim(piece.substr(0, token.begin));
  while (!body.empty() && (body.back() == ',' || body.back() == ' ')) body.remove_suffix(1);
  return body;
}

// Whether a "Surname I." field writes its initials with full stops ("Kang
// W.", "Sengar S. S.") or without ("Calin GA").
bool DottedInitials(std::string_view field) {
  size_t blank = Trim(field).rfind(' ');
  return blank != std::string_view::npos && IsInitials(Trim(field).substr(blank + 1));
}

// Layouts b and c: the leading "Surname I." fields are the authors. They keep
// one style of initials, so that a title such as "Generative AI" after
// dotted names is not taken for one more author.
ReferenceParts YearLastParts(std::vector<std::string> authors, std::string_view piece,
                             std::optional<bool> dotted = std::nullopt) {
  YearToken token = TrailingYearToken(piece);
  std::string_view body = token.year != 0 ? WithoutTrailingYear(piece, token) : Trim(piece);
  while (true) {
    size_t comma = body.find(", ");
    std::string_view field = comma == std::string_view::npos ? body : body.substr(0, comma);
    std::string name;
    if (!AppendSurnameInitials(field, false, &name)) break;
    if (name != "et al.") {
      bool field_dotted = DottedInitials(field);
      if (dotted && *dotted != field_dotted) break;
      dotted = field_dotted;
    }
    authors.push_back(std::move(name));
    body = comma == std::string_view::npos ? std::string_view() : body.substr(comma + 2);
  }
  return YearFirst(std::move(authors), body, token.year);
}

// Layout d: "Surname, Given Names, rest, (YYYY)".
ReferenceParts FirstAuthorFullParts(std::string_view piece) {
  YearToken token = TrailingYearToken(piece);
  std::string_view body = token.year != 0 ? WithoutTrailingYear(piece, token) : Trim(piece);
  size_t first = body.find(", ");
  if (first != std::string_view::npos) {
    size_t second = body.find(", ", first + 2);
    std::string_view given = body.substr(
        first + 2, second == std::string_view::npos ? std::string_view::npos : second - first - 2);
    std::string_view surname = body.substr(0, first);
    if (LooksLikeFullFirstAuthor(body)) {
      std::string author = std::string(surname) + ", " + InitialsOfGivenNames(given);
      std::string rest(second == std::string_view::npos ? std::string_view()
                                                        : body.substr(second + 2));
      return YearFirst({author}, rest, token.year);
    }
  }
  return YearLastParts({}, piece);
}

}  // namespace

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kClassic:
      return "a";
    case Layout::kYearLast:
      return "b";
    case Layout::kSplitAuthors:
      return "c";
    case Layout::kFirstAuthorFull:
      return "d";
    case Layout::kNone:
      break;
  }
  return "-";
}

Layout DetectLayout(std::string_view cell, Layout hint) {
  int bare_authors = 0, year_last = 0, year_inside = 0, initials_first = 0, full_first = 0;
  std::vector<std::string_view> pieces = SplitViews(cell, "; ");
  for (std::string_view piece : pieces) {
    if (IsBareAuthor(piece)) {
      ++bare_authors;
      continue;
    }
    if (TrailingYearToken(piece).year != 0) {
      ++year_last;
    } else if (FirstYearToken(piece).year != 0) {
      ++year_inside;
    }
    size_t first = piece.find(", ");
    if (first == std::string::npos) continue;
    if (IsSurnameInitials(piece.substr(0, first))) {
      ++initials_first;
    } else if (LooksLikeFullFirstAuthor(piece)) {
      ++full_first;
    }
  }
  int whole_pieces = year_last + year_inside;
  if (year_last == 0 && year_inside == 0 && bare_authors == 0) {
    return hint == Layout::kNone ? Layout::kClassic : hint;
  }
  if (year_inside > year_last) return Layout::kClassic;
  // A stray name among whole references is an export's slip, not layout c.
  if (bare_authors > 0 && (bare_authors * 5 >= whole_pieces || hint == Layout::kSplitAuthors)) {
    return Layout::kSplitAuthors;
  }
  // Layout d gives at most 10 references per paper.
  if (full_first > initials_first && pieces.size() <= 10) return Layout::kFirstAuthorFull;
  if (initials_first == 0 && hint != Layout::kNone && hint != Layout::kClassic) return hint;
  return Layout::kYearLast;
}

std::vector<ReferenceParts> SplitReferences(std::string_view cell, Layout layout) {
  std::vector<ReferenceParts> references;
  std::vector<std::string> pending_authors;  // layout c: co-authors seen so far
  std::optional<bool> pending_dotted;        // and the style of their initials
  std::vector<std::string_view> pieces = SplitViews(cell, "; ");
  references.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    switch (layout) {
      case Layout::kSplitAuthors:
        if (IsBareAuthor(piece)) {
          if (pending_authors.empty()) pending_dotted = DottedInitials(piece);
          AppendSurnameInitials(piece, true, &pending_authors.emplace_back());
          continue;
        }
        references.push_back(YearLastParts(std::move(pending_authors), piece, pending_dotted));
        pending_authors.clear();
        pending_dotted.reset();
        break;
      case Layout::kYearLast:
        references.push_back(YearLastParts({}, piece));
        break;
      case Layout::kFirstAuthorFull:
        references.push_back(FirstAuthorFullParts(piece));
        break;
      case Layout::kClassic:
      case Layout::kNone:
        references.push_back(ClassicParts(piece));
        break;
    }
  }
  if (!pending_authors.empty()) {
    // A list that ends in co-authors without their reference: keep the names.
    references.push_back(YearFirst(std::move(pending_authors), "", 0));
  }
  return references;
}

ReferenceParts WosReferenceParts(std::string_view reference) {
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
    if (fields.size() > 1 && (year = BareYear(fields[1])) != 0) at = 2;
  }
  std::string rest;
  for (size_t i = at; i < fields.size(); ++i) {
    if (!rest.empty()) rest += ", ";
    rest.append(fields[i]);
  }
  return YearFirst(std::move(authors), rest, year);
}

}  // namespace refyears::convert
