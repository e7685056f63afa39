/*
 * Byte-wise string tests, splitting and normalising; SplitTrimmed copies the pieces SplitViews
 * finds, whose views stay valid only as long as the bytes behind the text.
 */
#include "base/text_util.h"

namespace refyears {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string> SplitTrimmed(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  for (std::string_view piece : SplitViews(text, separator)) pieces.emplace_back(piece);
  return pieces;
}

std::vector<std::string_view> SplitViews(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) at = text.size();
    std::string_view piece = Trim(text.substr(start, at - start));
    if (!piece.empty()) pieces.emplace_back(piece);
    // Without a further separator, at is the text's end, so this moves start past it and ends the
    // loop: "a;b" split at ";" takes start through 0, 2 and 4.
    start = at + separator.size();
  }
  return pieces;
}

std::string OneLine(std::string_view text) {
  std::string line(Trim(text));
  for (char& c : line) {
    // Without a branch, so that the loop runs on whole vectors of bytes.
    c = ((c == '\r') | (c == '\n') | (c == '\t')) ? ' ' : c;
  }
  return line;
}

bool IsAllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

// Blanks and ASCII punctuation drop out, so "10.1/Ab-C" becomes "101abc".
std::string FoldKey(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char c : text) {
    if (IsAsciiUpper(c)) {
      key += static_cast<char>(c - 'A' + 'a');
    } else if (IsAsciiLower(c) || IsAsciiDigit(c) || static_cast<unsigned char>(c) >= 0x80) {
      key += c;
    }
  }
  return key;
}

}  // namespace refyears
