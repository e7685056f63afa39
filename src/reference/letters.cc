/*
 * Classifies the UTF-8 character at a byte offset by its Unicode category and reports its byte
 * length even when the answer is false, so a caller can step on by it.
 */
#include "reference/letters.h"

#include <utf8proc.h>

namespace refyears::reference {

namespace {

bool LetterOfCategory(std::string_view text, std::size_t i, std::size_t* length,
                      utf8proc_category_t wanted) {
  auto c = static_cast<unsigned char>(text[i]);
  *length = 1;
  // ASCII needs no table lookup; any category but LU is taken as lower case here.
  if (c < 0x80) {
    return wanted == UTF8PROC_CATEGORY_LU ? (c >= 'A' && c <= 'Z') : (c >= 'a' && c <= 'z');
  }
  utf8proc_int32_t cp = 0;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + i,
                                        static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
  // Malformed bytes keep length 1, whereas "É" gives 2.
  if (n <= 0) return false;
  *length = static_cast<std::size_t>(n);
  return utf8proc_category(cp) == wanted;
}

}  // namespace

bool IsUpperLetterAt(std::string_view text, std::size_t i, std::size_t* length) {
  return LetterOfCategory(text, i, length, UTF8PROC_CATEGORY_LU);
}

bool IsLowerLetterAt(std::string_view text, std::size_t i, std::size_t* length) {
  return LetterOfCategory(text, i, length, UTF8PROC_CATEGORY_LL);
}

}  // namespace refyears::reference
