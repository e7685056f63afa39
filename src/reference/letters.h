// Letters of any script in UTF-8 text, by their Unicode case (utf8proc), for
// the initials and given names of authors.
#pragma once

#include <cstddef>
#include <string_view>

namespace refyears::reference {

// True when the UTF-8 character at `text[i]` is an upper-case letter (any
// script); `*length` gets its length in bytes (1 for a byte that is no UTF-8).
bool IsUpperLetterAt(std::string_view text, std::size_t i, std::size_t* length);
// The same for a lower-case letter.
bool IsLowerLetterAt(std::string_view text, std::size_t i, std::size_t* length);

}  // namespace refyears::reference
