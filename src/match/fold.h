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

}  // namespace refyears::match
