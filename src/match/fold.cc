// Folding through utf8proc: each code point is case folded and decomposed
// (compatibility forms included), its combining marks are stripped, and only
// letters and digits are kept. ASCII takes a fast path of its own.
#include "match/fold.h"

#include <utf8proc.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "match/work_matcher.h"

namespace refyears::match {
namespace {

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Letters that carry their diacritic as part of the letter itself, so that
// decomposition leaves them whole; folded to what a catalogue writes for them.
const char* PlainLetter(utf8proc_int32_t cp) {
  switch (cp) {
    case 0xD8:
    case 0xF8:
      return "o";  // Ø ø
    case 0x141:
    case 0x142:
      return "l";  // Ł ł
    case 0x110:
    case 0x111:
      return "d";  // Đ đ
    case 0xD0:
    case 0xF0:
      return "d";  // Ð ð
    case 0xC6:
    case 0xE6:
      return "ae";  // Æ æ
    case 0x152:
    case 0x153:
      return "oe";  // Œ œ
    case 0xDE:
    case 0xFE:
      return "th";  // Þ þ
    case 0x131:
      return "i";  // dotless ı
    default:
      return nullptr;
  }
}

bool IsLetterOrDigit(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

void AppendCodePoint(utf8proc_int32_t cp, std::string* out) {
  if (cp < 0x80) {
    if (IsAsciiAlnum(static_cast<unsigned char>(cp))) {
      out->push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp));
    }
    return;
  }
  if (const char* plain = PlainLetter(cp)) {
    out->append(plain);
    return;
  }
  if (!IsLetterOrDigit(cp)) return;
  utf8proc_uint8_t bytes[4];
  utf8proc_ssize_t n = utf8proc_encode_char(cp, bytes);
  out->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

void AppendFoldedCodePoint(utf8proc_int32_t cp, std::string* out) {
  if (const char* plain = PlainLetter(cp)) {
    out->append(plain);
    return;
  }
  utf8proc_int32_t parts[32];
  int boundclass = 0;
  utf8proc_ssize_t n = utf8proc_decompose_char(
      cp, parts, 32,
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_COMPAT |
                                     UTF8PROC_STRIPMARK | UTF8PROC_IGNORE),
      &boundclass);
  if (n < 0 || n > 32) return;
  for (utf8proc_ssize_t k = 0; k < n; ++k) AppendCodePoint(parts[k], out);
}

}  // namespace

// For each ASCII byte: its folded form (a lower-case letter or a digit), or 0
// when it folds away.
constexpr std::array<char, 128> kAsciiFold = [] {
  std::array<char, 128> table{};
  for (int c = 0; c < 128; ++c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) table[c] = static_cast<char>(c);
    if (c >= 'A' && c <= 'Z') table[c] = static_cast<char>(c + 32);
  }
  return table;
}();

void AppendFolded(std::string_view text, std::string* out) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    // A run of ASCII bytes through the table, written in place.
    std::size_t run = i;
    for (std::uint64_t eight; run + 8 <= size; run += 8) {  // eight bytes at a time
      std::memcpy(&eight, bytes + run, 8);
      if (eight & 0x8080808080808080ull) break;
    }
    while (run < size && bytes[run] < 0x80) ++run;
    if (run > i) {
      std::size_t at = out->size();
      out->resize(at + (run - i));
      char* to = out->data() + at;
      for (; i < run; ++i) {
        char folded = kAsciiFold[bytes[i]];
        *to = folded;
        to += folded != 0;
      }
      out->resize(static_cast<std::size_t>(to - out->data()));
      if (i == size) break;
    }
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(size - i), &cp);
    if (n <= 0) {  // not UTF-8: the byte stays, so that no two such texts are made equal
      out->push_back(static_cast<char>(bytes[i]));
      ++i;
      continue;
    }
    AppendFoldedCodePoint(cp, out);
    i += static_cast<std::size_t>(n);
  }
}

std::string FoldText(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  AppendFolded(text, &folded);
  return folded;
}

}  // namespace refyears::match
