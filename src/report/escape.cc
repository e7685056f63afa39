#include "report/escape.h"

#include <cstdint>
#include <cstring>

namespace refyears::report {

namespace {

// Length of the well-formed UTF-8 sequence at `at`, or 0 (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF).
size_t SequenceLength(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b0 = byte(at);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > s.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t b = byte(at + i);
    const uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return 0;
  }
  return length;
}

// The end of the whole words of eight printable ASCII bytes (0x20 to 0x7E)
// from `at` on.
size_t PrintableAsciiRun(std::string_view s, size_t at) {
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  while (at + 8 <= s.size()) {
    uint64_t word;
    std::memcpy(&word, s.data() + at, 8);
    // With no high bit set no byte carries into the next: each byte is at
    // least 0x20 when adding 0x60 sets its high bit, below 0x7F when adding 1
    // leaves it clear.
    if ((word & kHigh) != 0 || ((word + 0x6060606060606060ULL) & kHigh) != kHigh ||
        ((word + 0x0101010101010101ULL) & kHigh) != 0) {
      break;
    }
    at += 8;
  }
  return at;
}

}  // namespace

void AppendValidUtf8(std::string& out, std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    // Runs of printable ASCII, the bulk of every reference, go over at once,
    // eight bytes at a time where they can.
    size_t plain = PrintableAsciiRun(text, at);
    while (plain < text.size() && static_cast<uint8_t>(text[plain]) >= 0x20 &&
           static_cast<uint8_t>(text[plain]) < 0x7F) {
      ++plain;
    }
    out.append(text.data() + at, plain - at);
    at = plain;
    if (at == text.size()) break;
    const size_t length = SequenceLength(text, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    const uint8_t b = static_cast<uint8_t>(text[at]);
    if (length == 1 && ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F)) {
      ++at;
      continue;
    }
    out.append(text.data() + at, length);
    at += length;
  }
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendValidUtf8(out, text);
  return out;
}

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  for (char c : ValidUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += ' ';
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void AppendCsvText(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    AppendValidUtf8(out, text);
    return;
  }
  // A quote is ASCII and never inside a well-formed sequence, so the pieces
  // between quotes are made valid one at a time and each quote is doubled as
  // it is reached: one pass, without shifting what was appended.
  out += '"';
  for (size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    AppendValidUtf8(out, text.substr(0, quote));
    out += "\"\"";
    text.remove_prefix(quote + 1);
  }
  AppendValidUtf8(out, text);
  out += '"';
}

}  // namespace refyears::report
