#include "reference/writing.h"

#include "reference/year_rule.h"

namespace refyears::reference {

namespace {

// The first author, "et al." and the rest, as the author list that fits.
std::string FirstAuthorEtAl(const Parts& parts, size_t* rest_offset) {
  std::string_view rest = std::string_view(parts.text).substr(parts.at.rest);
  std::string text(parts.Part(parts.at.authors.front().Whole()));
  text += ", et al.";
  if (!rest.empty()) text += ", ";
  *rest_offset = text.size();
  text += rest;
  return text;
}

// Brackets every parenthesis of `text` outside [keep_begin, keep_end).
void BracketOtherParentheses(std::string& text, size_t keep_begin, size_t keep_end) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (i >= keep_begin && i < keep_end) continue;
    if (text[i] == '(') text[i] = '[';
    if (text[i] == ')') text[i] = ']';
  }
}

// Cuts at a UTF-8 character boundary at or below `size`.
void CutUtf8(std::string& text, size_t size) {
  if (text.size() <= size) return;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  text.resize(size);
}

}  // namespace

CitedReference FinishReference(Parts parts, std::vector<std::string>& changes) {
  CitedReference reference;
  const int year = parts.at.year_value;
  reference.year = year;
  size_t rest_offset = parts.at.rest;
  std::string text = std::move(parts.text);
  if (text.size() > kMaxReferenceBytes && parts.at.authors.size() > 1) {
    size_t count = parts.at.authors.size();
    parts.text = std::move(text);
    text = FirstAuthorEtAl(parts, &rest_offset);
    changes.push_back("author list of " + std::to_string(count) +
                      " names shortened to the first and \"et al.\"");
  }
  const bool has_year = !parts.at.year.empty();
  size_t keep_begin = has_year ? rest_offset + (parts.at.year.begin - parts.at.rest) : text.size();
  size_t keep_end = has_year ? rest_offset + (parts.at.year.end - parts.at.rest) : text.size();
  if (text.size() > kMaxReferenceBytes) {
    CutUtf8(text, kMaxReferenceBytes);
    changes.push_back("reference cut to " + std::to_string(text.size()) + " bytes");
    if (keep_end > text.size()) keep_begin = keep_end = text.size();
  }
  if (RunYearRule(text) != year) {
    BracketOtherParentheses(text, keep_begin, keep_end);
    changes.push_back("parentheses that would be read as the year written as brackets");
    if (RunYearRule(text) != year && year != 0) {
      // The year token was cut away: put it in front so that it is still read.
      text = "(" + std::to_string(year) + ") " + text;
      CutUtf8(text, kMaxReferenceBytes);
    }
  }
  reference.text = std::move(text);
  return reference;
}

}  // namespace refyears::reference
