// Small byte-string helpers of the converter. Text is UTF-8 as the exports
// carry it; only ASCII bytes are ever inspected or changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace refyears::convert {

std::string_view Trim(std::string_view text);  // ASCII blanks, tabs, CR, LF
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

bool IsAsciiUpper(char c);
bool IsAsciiLower(char c);
bool IsAsciiDigit(char c);
bool IsAllDigits(std::string_view text);

// Lower-cases ASCII letters and keeps only letters and digits (bytes >= 0x80
// are kept too): the form in which titles and DOIs are compared.
std::string FoldKey(std::string_view text);

}  // namespace refyears::convert
