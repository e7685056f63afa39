// Small byte-string helpers of the converter and the cited-reference model. Text is UTF-8 as the
// exports carry it; only ASCII bytes are ever inspected or changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"  // StartsWithNoCase

namespace refyears {

// ASCII blanks, tabs, CR, LF off both ends. Inline, since the reference
// splitters call it for every piece.
inline std::string_view Trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t begin = 0;
  while (begin < text.size() && space(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Splits at every occurrence of `separator`; pieces are trimmed, empty pieces
// dropped.
std::vector<std::string> SplitTrimmed(std::string_view text, std::string_view separator);
// The same pieces as views into `text`.
std::vector<std::string_view> SplitViews(std::string_view text, std::string_view separator);

// Replaces every CR, LF and tab by a blank and collapses no other byte, so that
// a value never starts a new line of the output.
std::string OneLine(std::string_view text);

inline bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAllDigits(std::string_view text);

// Lower-cases ASCII letters and keeps only letters and digits (bytes >= 0x80
// are kept too): the form in which titles and DOIs are compared.
std::string FoldKey(std::string_view text);

}  // namespace refyears
