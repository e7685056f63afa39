// The parts of a cited reference: its text in the classic Scopus shape,
// "Kang, W., Huang, Y., (2016) Proc. IEEE, 104, pp. 2040-2061", and where each
// part stands in it. Every shape the converter reads is taken apart into this
// one type (scopus_layouts.h, wos_reference.h, structured.h, classic_text.h),
// the text is written from it (writing.h), and the matcher reads a written
// text back into it (written_reader.h), so that the two agree by construction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace refyears::reference {

// A part's place in a text, [begin, end); empty when the text does not show it.
struct Span {
  uint32_t begin = 0;
  uint32_t end = 0;
  bool empty() const { return end <= begin; }
  friend bool operator==(const Span&, const Span&) = default;
};

// One author as written: "Greaves, S." (surname and initials or given names),
// "Marx W" (the same without the comma), "World Health Organization" (no
// initials: an organisation or a bare name), "et al." (a surname of its own).
struct Name {
  Span surname;
  Span initials;
  Span Whole() const { return initials.empty() ? surname : Span{surname.begin, initials.end}; }
  friend bool operator==(const Name&, const Name&) = default;
};

// Where the parts stand in a text. The parts after the authors are located
// only when `located` is set: the converter writes a source's text as it is
// and never needs them, the matcher and the structured sources do.
struct PartSpans {
  std::vector<Name> authors;
  // No author, or a placeholder ("Anonymous", "[Anonymous]", "Anon") as the
  // only one, kept as written in `authors`.
  bool anonymous = false;
  uint32_t rest = 0;  // where the text after the author list begins
  Span year;          // "(1999)" or "(1999a)"; a bare ", 1999," in a Web of Science text
  int year_value = 0;
  bool located = false;
  // A source without its closing full stops; a volume and a first page as
  // the token they begin with ("V65" gives "65", "pp. 1460-1463" "1460");
  // a DOI without "DOI ".
  Span title, source, volume, first_page, doi;
};

struct Parts {
  std::string text;
  PartSpans at;                    // at.year_value: the year the source gives, 0 when it gives none
  std::vector<std::string> notes;  // what the shaping decided, for the log

  std::string_view Part(Span span) const { return View(text, span); }
  static std::string_view View(std::string_view text, Span span) {
    return span.empty() ? std::string_view() : text.substr(span.begin, span.end - span.begin);
  }
};

// The authors, each "Surname, I." (or a name as the source writes it), then
// the year and the rest of the reference: "Surname, I., (YYYY) rest" (no
// year token when `year` is 0).
Parts YearFirst(const std::vector<std::string>& authors, std::string_view rest, int year);

// The same authors and rest with the year put in front of the rest.
Parts WithYearFirst(const Parts& parts, int year);

// Appends `text` to the rest, after ", " when the rest is empty and authors
// stand before it.
void AppendToRest(Parts& parts, std::string_view text);

}  // namespace refyears::reference
