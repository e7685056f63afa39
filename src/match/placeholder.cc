/*
 * Splits a text into runs of ASCII letters, digits and bytes beyond ASCII, folds each run, and
 * stops at the first one that is neither the text's first year nor a listed word.
 */
#include "match/placeholder.h"

#include <array>
#include <string>

#include "match/fold.h"

namespace refyears::match {
namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsYear(std::string_view w) {
  if (w.size() < 3 || w.size() > 5) return false;  // "2021", "2021a", the odd "111"
  std::size_t digits = 0;
  while (digits < w.size() && w[digits] >= '0' && w[digits] <= '9') ++digits;
  // One trailing character is allowed only after four digits: "2021a" has 4 digits in 5 bytes and
  // passes, "202a" has 3 in 4 and fails.
  return digits >= 3 && digits == w.size() - (w.size() == 5 && digits == 4 ? 1 : 0);
}

bool IsPlaceholderWord(std::string_view w) {
  // Placeholders, and the words that stand alone where a work would be named
  // ("(2018) Arxiv", "(2020) In press"): a repository or a state, not a work.
  static constexpr std::array<std::string_view, 16> kWords = {
      "undefined",        "na",         "no",      "title",   "available", "anonymous", "anon",
      "notitleavailable", "arxiv",      "biorxiv", "medrxiv", "preprint",  "in",        "press",
      "submitted",        "unpublished"};
  for (std::string_view p : kWords) {
    if (w == p) return true;
  }
  return false;
}

}  // namespace

bool IsPlaceholder(std::string_view text) {
  std::string word;
  std::size_t years = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80 && !IsAsciiAlnum(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() &&
           (static_cast<unsigned char>(text[i]) >= 0x80 || IsAsciiAlnum(text[i]))) {
      ++i;
    }
    word.clear();
    AppendFolded(text.substr(start, i - start), &word);
    if (word.empty()) continue;
    // Only the first year is excused: in "(2021) 1984" the second goes on to the word list and
    // fails there.
    if (IsYear(word) && years++ == 0) continue;
    if (!IsPlaceholderWord(word)) return false;
  }
  // Reached too by an empty text or one of punctuation alone.
  return true;
}

}  // namespace refyears::match
