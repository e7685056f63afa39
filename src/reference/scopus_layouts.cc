#include "reference/scopus_layouts.h"

#include <optional>
#include <string>

#include "base/text_util.h"
#include "reference/classic_text.h"
#include "reference/names.h"
#include "reference/year_rule.h"

namespace refyears::reference {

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
  if (words.empty() || words.size() > 5) return false;
  for (std::string_view word : words) {
    if (IsAsciiLower(word[0]) || IsAsciiDigit(word[0])) return false;
    for (char c : word) {
      if (IsAsciiDigit(c) || c == '(' || c == ':' || c == '&' || c == ',') return false;
    }
    size_t dot = word.find('.');
    if (dot != std::string_view::npos && !(dot == 1 && word.size() == 2) && !IsInitials(word)) {
      return false;
    }
  }
  return true;
}

// Layout d, when splitting: "Adkins, Steve William, Biology, ...",
// "Chaerani, R., Tomato early blight, ...": a surname, then given names or
// initials, then the rest.
bool BeginsWithFullFirstAuthor(std::string_view piece) {
  size_t first = piece.find(", ");
  if (first == std::string_view::npos) return false;
  size_t second = piece.find(", ", first + 2);
  if (second == std::string_view::npos) return false;
  std::string_view surname = piece.substr(0, first);
  std::string_view given = Trim(piece.substr(first + 2, second - first - 2));
  return LooksLikeSurname(surname) && !IsSurnameInitials(surname) &&
         (LooksLikeGivenNames(given) || IsInitials(given) || ClassicInitials(given));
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
Parts YearLastParts(std::vector<std::string> authors, std::string_view piece,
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
Parts FirstAuthorFullParts(std::string_view piece) {
  YearToken token = TrailingYearToken(piece);
  std::string_view body = token.year != 0 ? WithoutTrailingYear(piece, token) : Trim(piece);
  size_t first = body.find(", ");
  if (first != std::string_view::npos) {
    size_t second = body.find(", ", first + 2);
    std::string_view given = body.substr(
        first + 2, second == std::string_view::npos ? std::string_view::npos : second - first - 2);
    std::string_view surname = body.substr(0, first);
    if (BeginsWithFullFirstAuthor(body)) {
      std::optional<std::string> initials = ClassicInitials(Trim(given));
      std::string author =
          std::string(surname) + ", " + (initials ? *initials : InitialsOfGivenNames(given));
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

namespace {

// Layout c: a piece that is one co-author's name and nothing else, whatever
// its form: "Cheng M.", "Milajerdi", "Escofet Xavier", "Maaten Der L.Van".
bool IsCoAuthorPiece(std::string_view piece) {
  if (IsBareAuthor(piece)) return true;
  if (piece.find(',') != std::string_view::npos || piece.size() > 60) return false;
  // The words of a surname, full stops read as blanks: "Der L.Van".
  std::string words(piece);
  for (char& c : words) {
    if (c == '.') c = ' ';
  }
  return LooksLikeSurname(words);
}

// Whether a piece starts a reference of its own by its author list.
bool BeginsAuthorList(std::string_view piece, Layout layout) {
  size_t comma = piece.find(", ");
  std::string_view first = comma == std::string_view::npos ? piece : piece.substr(0, comma);
  if (IsSurnameInitials(first)) return true;
  if (layout == Layout::kFirstAuthorFull) return BeginsWithFullFirstAuthor(piece);
  return false;
}

// One reference being gathered from the pieces of a cell.
struct Gathered {
  std::vector<std::string> co_authors;  // layout c: the name pieces before the title
  std::vector<std::string> odd_names;   // those of them not written "Surname I."
  std::optional<bool> dotted;           // the style of their initials
  size_t begin = 0, end = 0;            // the text pieces, a span of the cell
  int pieces = 0;
  bool closed = false;  // its last piece ends in "(YYYY)"
};

Parts Finish(std::string_view cell, Gathered& gathered, Layout layout) {
  std::string_view text = cell.substr(gathered.begin, gathered.end - gathered.begin);
  Parts parts;
  if (gathered.pieces == 0) {
    // A list that ends in co-authors without their reference: keep the names.
    parts = YearFirst(std::move(gathered.co_authors), "", 0);
  } else if (layout == Layout::kSplitAuthors) {
    parts = YearLastParts(std::move(gathered.co_authors), text, gathered.dotted);
  } else if (layout == Layout::kFirstAuthorFull) {
    parts = FirstAuthorFullParts(text);
  } else {
    parts = YearLastParts({}, text);
  }
  if (gathered.pieces > 1) {
    parts.notes.push_back("gathered from " + std::to_string(gathered.pieces) +
                          " pieces: \"; \" inside the reference");
  }
  for (const std::string& name : gathered.odd_names) {
    parts.notes.push_back("\"" + name + "\" taken for a co-author");
  }
  gathered = Gathered();
  return parts;
}

// Layout c: pieces that are no "Surname I." name, before a reference that
// names no author of its own or at the end of the cell, are references
// without a year themselves ("TechTarget Search Security Website"), not
// co-authors.
void TakeOddNamesApart(Gathered& gathered, std::vector<Parts>& references) {
  if (gathered.co_authors.empty() || gathered.odd_names.size() != gathered.co_authors.size()) {
    return;
  }
  for (const std::string& name : gathered.odd_names) references.push_back(YearLastParts({}, name));
  gathered = Gathered();
}

// Layouts b, c and d: a piece starts a new reference only after one that
// ends in "(YYYY)" or where it begins an author list; otherwise the "; " was
// part of a title or source.
std::vector<Parts> SplitYearLast(std::string_view cell, Layout layout) {
  std::vector<Parts> references;
  Gathered gathered;
  for (std::string_view piece : SplitViews(cell, "; ")) {
    size_t begin = static_cast<size_t>(piece.data() - cell.data());
    size_t end = begin + piece.size();
    if (layout == Layout::kSplitAuthors && TrailingYearToken(piece).year == 0 &&
        IsCoAuthorPiece(piece)) {
      if (gathered.pieces > 0) references.push_back(Finish(cell, gathered, layout));
      std::string& name = gathered.co_authors.emplace_back();
      if (IsBareAuthor(piece)) {
        if (gathered.co_authors.size() == 1) gathered.dotted = DottedInitials(piece);
        AppendSurnameInitials(piece, true, &name);
      } else {
        name.assign(piece);
        gathered.odd_names.push_back(name);
      }
      continue;
    }
    bool continues = gathered.pieces > 0 && !gathered.closed && !BeginsAuthorList(piece, layout);
    if (!continues) {
      if (gathered.pieces > 0) references.push_back(Finish(cell, gathered, layout));
      if (!BeginsAuthorList(piece, layout)) TakeOddNamesApart(gathered, references);
      gathered.begin = begin;
    }
    gathered.end = end;
    ++gathered.pieces;
    gathered.closed = TrailingYearToken(piece).year != 0;
  }
  if (gathered.pieces == 0) TakeOddNamesApart(gathered, references);
  if (gathered.pieces > 0 || !gathered.co_authors.empty()) {
    references.push_back(Finish(cell, gathered, layout));
  }
  return references;
}

}  // namespace

std::vector<Parts> SplitReferences(std::string_view cell, Layout layout) {
  if (layout == Layout::kYearLast || layout == Layout::kSplitAuthors ||
      layout == Layout::kFirstAuthorFull) {
    return SplitYearLast(cell, layout);
  }
  std::vector<Parts> references;
  for (std::string_view piece : SplitViews(cell, "; ")) {
    references.push_back(ClassicParts(piece));
  }
  return references;
}

}  // namespace refyears::reference
