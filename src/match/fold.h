// Unicode folding of reference texts and of their parts: case folded,
// diacritics and compatibility forms reduced, and every character that is
// neither a letter nor a digit dropped, so that "Vázquez, M." and
// "VAZQUEZ M" give the same key. Bytes that are not valid UTF-8 (a text cut
// inside a character) are kept as they are.
#pragma once

#include <string>
#include <string_view>

namespace refyears::match {

// Appends the folded form of `text` to `out`.
void AppendFolded(std::string_view text, std::string* out);

// True when the UTF-8 character at `text[i]` is an upper-case letter (any
// script); `*length` gets its length in bytes (1 for a byte that is no UTF-8).
bool IsUpperLetterAt(std::string_view text, std::size_t i, std::size_t* length);
// The same for a lower-case letter.
bool IsLowerLetterAt(std::string_view text, std::size_t i, std::size_t* length);

}  // namespace refyears::match
