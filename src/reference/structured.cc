#include "reference/structured.h"

#include "base/text_util.h"

namespace refyears::reference {

namespace {

std::string WithBrackets(std::string_view text) {
  std::string out = OneLine(Trim(text));
  for (char& c : out) {
    if (c == '(') c = '[';
    if (c == ')') c = ']';
  }
  return out;
}

// Appends ", " (unless first) and `marker` + `piece`; the span of `piece`.
// An empty piece is left out, unless `always`.
Span AppendPiece(std::string& text, std::string_view marker, std::string_view piece,
                 bool always = false) {
  if (piece.empty() && !always) return {};
  if (!text.empty()) text += ", ";
  text += marker;
  const size_t begin = text.size();
  text += piece;
  return {static_cast<uint32_t>(begin), static_cast<uint32_t>(text.size())};
}

Span Shifted(Span span, size_t offset) {
  if (span.empty()) return span;
  return {static_cast<uint32_t>(span.begin + offset), static_cast<uint32_t>(span.end + offset)};
}

}  // namespace

Parts StructuredParts(const WorkFields& fields) {
  std::string rest;
  Span title = AppendPiece(rest, "", WithBrackets(fields.title));
  Span source = AppendPiece(rest, "", WithBrackets(fields.source));
  if (source.empty()) {
    // A book alone: the classic shape puts its title where a source stands
    // ("Hebb, D.O., (1949) The Organization of Behavior").
    source = title;
    title = {};
  }
  // A source's closing full stops are no part of its name ("J. Mach. Learn. Res.").
  while (!source.empty() && (rest[source.end - 1] == '.' || rest[source.end - 1] == ';')) {
    --source.end;
  }
  const Span volume = AppendPiece(rest, "", WithBrackets(fields.volume));
  std::string first = WithBrackets(fields.first_page);
  std::string last = WithBrackets(fields.last_page);
  Span first_page = AppendPiece(rest, "pp. ", first);
  if (!first.empty() && !last.empty() && last != first) rest += "-" + last;
  const Span doi =
      fields.doi.empty() ? Span{} : AppendPiece(rest, "DOI ", OneLine(fields.doi), true);
  Parts parts = YearFirst(fields.authors, rest, fields.year);
  // The rest follows the year token and its blank, or stands alone.
  const size_t offset = parts.text.size() - rest.size();
  parts.at.located = true;
  parts.at.title = Shifted(title, offset);
  parts.at.source = Shifted(source, offset);
  parts.at.volume = Shifted(volume, offset);
  parts.at.first_page = Shifted(first_page, offset);
  parts.at.doi = Shifted(doi, offset);
  return parts;
}

}  // namespace refyears::reference
