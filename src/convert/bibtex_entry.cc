/*
 * Reads BibTeX in two steps and decodes values in a third. BibtexReader::Next gathers lines from
 * an "@" until the braces balance, then ParseBibtexEntry splits that text into type, key and raw
 * fields. BibtexText is separate: it turns a raw value into UTF-8 text when a caller asks for it.
 * The brace counting in the first two steps skips the character after a backslash, so both must
 * keep the same idea of an escape.
 */
#include "convert/bibtex_entry.h"

#include "base/text_util.h"

namespace refyears::convert {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsTypeChar(char c) { return IsAsciiUpper(c) || IsAsciiLower(c) || IsAsciiDigit(c); }

// The change of braces in `line` outside escapes ("\{", "\}").
int BraceChange(std::string_view line) {
  int change = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '{') {
      ++change;
    } else if (line[i] == '}') {
      --change;
    }
  }
  return change;
}

// The end of a braced value that opens at `at` (one past its closing brace).
size_t BracedEnd(std::string_view text, size_t at) {
  // For "{a{b}c}d" and at 0 the depth returns to 0 at index 6, so the result is 7. Without a
  // closing brace the result is the size of the text.
  int depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// LaTeX accents of the letters that old exports write so.
struct Accent {
  // The character after the backslash; 'c' is the cedilla command, a letter and not a sign.
  char mark;
  char letter;
  const char* utf8;
};
constexpr Accent kAccents[] = {
    {'"', 'a', "\xC3\xA4"},  {'"', 'o', "\xC3\xB6"},  {'"', 'u', "\xC3\xBC"},
    {'"', 'A', "\xC3\x84"},  {'"', 'O', "\xC3\x96"},  {'"', 'U', "\xC3\x9C"},
    {'"', 'e', "\xC3\xAB"},  {'"', 'i', "\xC3\xAF"},  {'\'', 'a', "\xC3\xA1"},
    {'\'', 'e', "\xC3\xA9"}, {'\'', 'i', "\xC3\xAD"}, {'\'', 'o', "\xC3\xB3"},
    {'\'', 'u', "\xC3\xBA"}, {'\'', 'E', "\xC3\x89"}, {'`', 'a', "\xC3\xA0"},
    {'`', 'e', "\xC3\xA8"},  {'^', 'e', "\xC3\xAA"},  {'^', 'o', "\xC3\xB4"},
    {'~', 'n', "\xC3\xB1"},  {'~', 'a', "\xC3\xA3"},  {'c', 'c', "\xC3\xA7"},
    {'c', 'C', "\xC3\x87"},
};

const char* AccentOf(char mark, char letter) {
  for (const Accent& accent : kAccents) {
    if (accent.mark == mark && accent.letter == letter) return accent.utf8;
  }
  return nullptr;
}

}  // namespace

const std::string& BibtexEntry::Field(std::string_view name) const {
  // Static because a reference is returned. A missing field and an empty one look the same to the
  // caller, and the first of repeated names wins.
  static const std::string kNone;
  for (const auto& [field, value] : fields) {
    if (field == name) return value;
  }
  return kNone;
}

std::string BibtexText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '{' && value.substr(i, 3) == "{[}") {
      out += '[';
      // Two here and one from the loop pass the three bytes of the group.
      i += 2;
    } else if (c == '{' && value.substr(i, 3) == "{]}") {
      out += ']';
      i += 2;
    } else if (c == '\\' && i + 1 < value.size()) {
      char next = value[i + 1];
      // "\"u", "\"{u}", "\c{c}", "\c c".
      size_t letter_at = i + 2;
      if (letter_at < value.size() && (value[letter_at] == '{' || value[letter_at] == ' ')) {
        ++letter_at;
      }
      const char* accent = letter_at < value.size() ? AccentOf(next, value[letter_at]) : nullptr;
      // "\c" needs a brace or a space before its letter, since "\cc" would be another command
      // name.
      if (accent != nullptr && (next != 'c' || letter_at > i + 2)) {
        out += accent;
        i = letter_at;
        // In "\"{u}" the closing brace is passed together with the letter; in "{\"u}" it is left
        // to the branch that drops grouping braces.
        if (i + 1 < value.size() && value[i + 1] == '}' && value[i - 1] == '{') ++i;
      } else if (value.substr(i + 1, 2) == "ss" &&
                 (i + 3 >= value.size() || !IsAsciiLower(value[i + 3]))) {
        // Only when no lower-case letter follows: "\ssx" goes on to the last branch and comes out
        // as "ssx".
        out += "\xC3\x9F";
        i += 2;
      } else if ((IsAsciiUpper(next) || IsAsciiLower(next)) && i + 2 < value.size() &&
                 value[i + 2] == '{') {
        // Another accent ("\H{o}", "\v{s}"): the letter without it.
        ++i;
      } else {
        // "\&", "\%", "\_", "\$", "\#", "\{", "\}": the character itself.
        out += next;
        ++i;
      }
    } else if (c == '{' || c == '}') {
      continue;
    } else {
      // A backslash that ends the value also lands here and is kept.
      out += c;
    }
  }
  return out;
}

BibtexEntry ParseBibtexEntry(std::string_view text, int line) {
  BibtexEntry entry;
  entry.line = line;
  size_t at = text.find('@');
  if (at == std::string_view::npos) return entry;
  ++at;
  while (at < text.size() && IsTypeChar(text[at])) entry.type += Lower(text[at++]);
  size_t open = text.find_first_of("{(", at);
  if (open == std::string_view::npos) return entry;
  size_t comma = text.find(',', open);
  // "@misc{x}" has no comma, so it comes back with its type but without key or fields.
  if (comma == std::string_view::npos) return entry;
  entry.key = std::string(Trim(text.substr(open + 1, comma - open - 1)));
  at = comma + 1;
  while (at < text.size()) {
    while (at < text.size() && (Trim(text.substr(at, 1)).empty() || text[at] == ',')) ++at;
    // The name runs to the "=": Scopus writes some with a no-break space
    // inside ("funding_text 1").
    size_t equals = text.find_first_of("={}\",\n", at);
    // The closing brace of the entry is found before any "=" and ends the loop; the fields read so
    // far are kept.
    if (equals == std::string_view::npos || text[equals] != '=') break;
    std::string name;
    // Lower case, because Field compares names exactly.
    for (char c : Trim(text.substr(at, equals - at))) name += Lower(c);
    if (name.empty()) break;
    at = equals + 1;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    std::string value;
    if (at < text.size() && text[at] == '{') {
      size_t end = BracedEnd(text, at);
      std::string_view inner = text.substr(at + 1, end - at - 2 + (end == text.size() ? 1 : 0));
      // Old exports double the braces: {{value}}.
      if (inner.size() >= 2 && inner.front() == '{' && BracedEnd(inner, 0) == inner.size()) {
        // Reached only when the first inner brace closes at the very end. "{A} and {B}" has its
        // first end at 3 of 11 bytes, so it keeps its braces.
        inner = inner.substr(1, inner.size() - 2);
      }
      value.assign(inner);
      at = end;
    } else if (at < text.size() && text[at] == '"') {
      size_t end = at + 1;
      int depth = 0;
      // A quote inside braces does not end the value: "say {"}hi{"} now" is read whole.
      // Backslashes are not skipped here, so an accent written with a quote has to stand in
      // braces.
      while (end < text.size() && !(text[end] == '"' && depth == 0)) {
        if (text[end] == '{') ++depth;
        if (text[end] == '}') --depth;
        ++end;
      }
      value.assign(text.substr(at + 1, end - at - 1));
      // With no closing quote this is one past the size, which the loop condition catches.
      at = end + 1;
    } else {
      // "year = 2019}" gives "2019" and leaves the brace to end the field loop.
      size_t end = text.find_first_of(",}\n", at);
      if (end == std::string_view::npos) end = text.size();
      value.assign(Trim(text.substr(at, end - at)));
      at = end;
    }
    entry.fields.emplace_back(std::move(name), std::move(value));
  }
  return entry;
}

bool BibtexReader::Next(BibtexEntry& entry) {
  std::string line;
  std::string text;
  int depth = 0;
  int start = 0;
  while (lines_.Next(line)) {
    if (text.empty()) {
      size_t at = line.find('@');
      if (at == std::string::npos) continue;
      std::string_view rest = std::string_view(line).substr(at);
      // "@comment{…}" and "@preamble{…}" carry no record; "@string" neither.
      start = lines_.line_number();
      text.assign(rest);
      depth = BraceChange(rest);
    } else {
      text += '\n';
      text += line;
      depth += BraceChange(line);
    }
    // The depth is also 0 after a line with just "@article", so an opening bracket must have been
    // seen before the entry can count as complete.
    if (depth <= 0 && text.find_first_of("{(") != std::string::npos) {
      // Passed-over entries are parsed into the caller's object too, so its contents are a result
      // only when true is returned.
      entry = ParseBibtexEntry(text, start);
      if (entry.type == "comment" || entry.type == "preamble" || entry.type == "string") {
        text.clear();
        continue;
      }
      return true;
    }
  }
  // Text left over at the end of input is an entry that never balanced; it is reported with its
  // first line instead of being returned as a partial record.
  if (!text.empty()) {
    throw ConvertError(path_ + ": line " + std::to_string(start) +
                       ": the entry that starts here has no closing brace (the file is cut)");
  }
  return false;
}

}  // namespace refyears::convert
