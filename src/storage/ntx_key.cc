// Numeric keys of an NTX index and the page capacity their size gives.

#include <optional>
#include <string>
#include <string_view>

#include "base/numeric_format.h"
#include "storage/ntx.h"
#include "storage/ntx_page.h"

namespace refyears {
namespace {

// A negative key's bytes: '0' .. '9' become 0x2C .. 0x23, so that a larger
// magnitude sorts first.
constexpr char kNegativeZero = 0x2C;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text of the extreme value of the key's width: "999.99" or "-99.99".
// It stands for a value too wide for the key, so that the order stays right.
std::string ExtremeText(bool negative, int key_size, int decimals) {
  std::string text(static_cast<size_t>(key_size), '9');
  const int point = key_size - decimals - 1;
  if (decimals > 0 && point >= 0) text[static_cast<size_t>(point)] = '.';
  if (negative) text[0] = '-';
  return text;
}

}  // namespace

std::string EncodeNumericKey(Number value, int key_size, int decimals) {
  if (key_size <= 0) return std::string();
  if (decimals < 0) decimals = 0;
  std::optional<std::string> formatted = FormatNumeric(value, key_size, decimals);
  std::string key = formatted ? *formatted : ExtremeText(value < Number(0), key_size, decimals);
  for (char& c : key) {
    if (c != ' ') break;
    c = '0';
  }
  const size_t minus = key.find('-');
  if (minus == std::string::npos) return key;
  key[minus] = '0';
  for (char& c : key) {
    if (IsDigit(c)) c = static_cast<char>(kNegativeZero - (c - '0'));
  }
  return key;
}

Number DecodeNumericKey(std::string_view key) {
  const bool negative = !key.empty() && key.front() == kNegativeZero;
  std::string text = negative ? "-" : "";
  int decimals = 0;
  bool point = false;
  for (char x : key) {
    if (x == '.') {
      point = true;
      text += '.';
      continue;
    }
    char digit = negative ? static_cast<char>('0' + (kNegativeZero - x)) : x;
    if (!IsDigit(digit)) digit = '0';  // a byte no encoding makes
    text += digit;
    if (point) ++decimals;
  }
  return ParseNumeric(text, decimals);
}

int NtxItemsPerPage(int key_size) {
  if (key_size < 1) return 0;
  int m = (kNtxPageSize - 2) / (key_size + 10) - 1;
  if (m > 2 && m % 2 == 1) --m;
  return m;
}

}  // namespace refyears
