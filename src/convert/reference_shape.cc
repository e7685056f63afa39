/*
 * Builds the text of a cited reference so that the year rule reads the intended year from it.
 * YearFirst and ClassicParts produce ReferenceParts, in which the year's position is counted from
 * the start of `rest`. FinishReference joins the parts, limits the length and checks the result
 * with RunYearRule. AddReferences does this for a whole list and records the changes on the paper.
 */
#include "convert/reference_shape.h"

#include "convert/names.h"
#include "convert/text_util.h"
#include "convert/year_rule.h"

namespace refyears::convert {

namespace {

// The authors joined by ", ", then the rest; `rest_offset` is where it begins.
std::string Compose(const ReferenceParts& parts, size_t* rest_offset) {
  size_t size = parts.rest.size() + 2;
  for (const std::string& author : parts.authors) size += author.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& author : parts.authors) {
    if (!text.empty()) text += ", ";
    text += author;
  }
  // The separator goes in only when both sides have text, and before the offset is taken, so the
  // offset points exactly at `rest`.
  if (!text.empty() && !parts.rest.empty()) text += ", ";
  *rest_offset = text.size();
  text += parts.rest;
  return text;
}

// Brackets every parenthesis of `text` outside [keep_begin, keep_end).
void BracketOtherParentheses(std::string& text, size_t keep_begin, size_t keep_end) {
  // One byte replaces one byte, so offsets into the text stay valid.
  for (size_t i = 0; i < text.size(); ++i) {
    if (i >= keep_begin && i < keep_end) continue;
    if (text[i] == '(') text[i] = '[';
    if (text[i] == ')') text[i] = ']';
  }
}

// Cuts at a UTF-8 character boundary at or below `size`.
void CutUtf8(std::string& text, size_t size) {
  // Steps back while the first byte to be dropped is a UTF-8 continuation byte: "aé" has 3 bytes,
  // and a cut at 2 lands inside the é, so only "a" is left.
  if (text.size() <= size) return;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  text.resize(size);
}

}  // namespace

// Year 2014 and rest "J ASSOC" give "(2014) J ASSOC" with the year at [0, 6). With year 0 the rest
// is taken unchanged and no year position is set.
ReferenceParts YearFirst(std::vector<std::string> authors, std::string_view rest, int year) {
  ReferenceParts parts;
  parts.authors = std::move(authors);
  parts.year = year;
  if (year > 0) {
    std::string digits = std::to_string(year);
    parts.rest.reserve(digits.size() + 3 + rest.size());
    parts.rest += '(';
    parts.rest += digits;
    parts.rest += ')';
    parts.year_begin = 0;
    parts.year_end = parts.rest.size();
    if (!rest.empty()) {
      parts.rest += ' ';
      parts.rest += rest;
    }
  } else {
    parts.rest.assign(rest);
  }
  return parts;
}

// Splits "Cheng, M., Li, X., Title, (2014)" into the authors "Cheng, M." and "Li, X." and the rest
// "Title, (2014)". The first pair whose second field is not initials ends the authors, and `at`
// still points at its start, so nothing is lost.
ReferenceParts ClassicParts(std::string_view text) {
  ReferenceParts parts;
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
    parts.authors.emplace_back(text.substr(at, initials_end - at));
    if (next == std::string_view::npos) {
      // The text is nothing but authors.
      at = text.size();
      break;
    }
    at = next + 2;
  }
  parts.rest.assign(text.substr(at));
  // Searched in `rest`, not in `text`, because the year's offsets must count from the start of
  // `rest`.
  YearToken token = FirstYearToken(parts.rest);
  parts.year = token.year;
  if (token.year != 0) {
    parts.year_begin = token.begin;
    parts.year_end = token.end;
  }
  return parts;
}

// The steps run from the mildest change to the strongest: the author list is shortened first, the
// text is cut only if that was not enough, and the year is checked last because both can alter
// what the rule reads.
CitedReference FinishReference(ReferenceParts parts, std::vector<std::string>& changes) {
  CitedReference reference;
  reference.year = parts.year;
  size_t rest_offset = 0;
  std::string text = Compose(parts, &rest_offset);
  if (text.size() > kMaxReferenceBytes && parts.authors.size() > 1) {
    size_t count = parts.authors.size();
    parts.authors.resize(1);
    parts.authors.push_back("et al.");
    // Composed again because the shorter author list moves `rest_offset`, on which the year's
    // position depends.
    text = Compose(parts, &rest_offset);
    changes.push_back("author list of " + std::to_string(count) +
                      " names shortened to the first and \"et al.\"");
  }
  // Without a year token the range is empty and lies at the end, so no parenthesis is exempt from
  // bracketing.
  size_t keep_begin = parts.year_end != 0 ? rest_offset + parts.year_begin : text.size();
  size_t keep_end = parts.year_end != 0 ? rest_offset + parts.year_end : text.size();
  if (text.size() > kMaxReferenceBytes) {
    CutUtf8(text, kMaxReferenceBytes);
    changes.push_back("reference cut to " + std::to_string(text.size()) + " bytes");
    // A cut through the year token leaves nothing to keep: with the token at [297, 303) and a cut
    // at 300, the range becomes [300, 300).
    if (keep_end > text.size()) keep_begin = keep_end = text.size();
  }
  // Parentheses are touched only when the rule reads a different year, so a text that already
  // reads correctly keeps them.
  if (RunYearRule(text) != parts.year) {
    BracketOtherParentheses(text, keep_begin, keep_end);
    changes.push_back("parentheses that would be read as the year written as brackets");
    if (RunYearRule(text) != parts.year && parts.year != 0) {
      // The year token was cut away: put it in front so that it is still read.
      text = "(" + std::to_string(parts.year) + ") " + text;
      // The prefix, 7 bytes for "(2014) ", may exceed the limit again; this cut takes from the
      // tail and spares the year.
      CutUtf8(text, kMaxReferenceBytes);
    }
  }
  reference.text = std::move(text);
  return reference;
}

}  // namespace refyears::convert

namespace refyears::convert {

void AddReferences(Paper& paper, std::vector<ReferenceParts> references) {
  std::vector<std::string> changes;
  paper.references.reserve(paper.references.size() + references.size());
  for (ReferenceParts& parts : references) {
    // The notes made while splitting come first, and FinishReference appends its own behind them.
    changes = std::move(parts.notes);
    paper.references.push_back(FinishReference(std::move(parts), changes));
    for (const std::string& change : changes) {
      paper.changes.push_back("reference " + std::to_string(paper.references.size()) + ": " +
                              change);
    }
  }
}

}  // namespace refyears::convert
