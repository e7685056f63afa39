#include "reference/names.h"

#include "base/text_util.h"

namespace refyears::reference {

namespace {

bool IsUpperOrNonAscii(char c) { return IsAsciiUpper(c) || static_cast<unsigned char>(c) >= 0x80; }

// Letters of a WoS initials token: "W", "MP", "JE".
bool IsWosInitials(std::string_view token) {
  if (token.empty() || token.size() > 5) return false;
  for (char c : token) {
    if (!IsAsciiUpper(c)) return false;
  }
  return true;
}

std::string DottedLetters(std::string_view letters) {
  std::string out;
  for (char c : letters) {
    out += c;
    out += '.';
  }
  return out;
}

}  // namespace

bool IsInitials(std::string_view token) {
  if (token.empty() || token.back() != '.') return false;
  size_t i = 0;
  while (i < token.size()) {
    if (token[i] == '-') ++i;
    if (i >= token.size() || !IsUpperOrNonAscii(token[i])) return false;
    // One letter, possibly a multi-byte one, then up to two lower-case letters.
    ++i;
    while (i < token.size() && static_cast<unsigned char>(token[i]) >= 0x80 &&
           (static_cast<unsigned char>(token[i]) & 0xC0) == 0x80) {
      ++i;
    }
    int lower = 0;
    while (i < token.size() && IsAsciiLower(token[i]) && lower < 2) {
      ++i;
      ++lower;
    }
    if (i >= token.size() || token[i] != '.') return false;
    ++i;
  }
  return true;
}

std::string InitialsOfGivenNames(std::string_view given) {
  std::string out;
  bool at_word_start = true;
  for (size_t i = 0; i < given.size(); ++i) {
    char c = given[i];
    if (c == ' ' || c == '.') {
      at_word_start = true;
      continue;
    }
    if (c == '-') {
      out += '-';
      at_word_start = true;
      continue;
    }
    if (at_word_start) {
      out += c;
      // Keep the continuation bytes of a multi-byte first letter.
      while (i + 1 < given.size() && (static_cast<unsigned char>(given[i + 1]) & 0xC0) == 0x80) {
        out += given[++i];
      }
      out += '.';
      at_word_start = false;
    }
  }
  // A hyphen left dangling at the end ("Jean-") is dropped.
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

namespace {

// ClassicInitials appended to `out` (when given); false, with `out` as it was,
// for a token that is no initials.
bool AppendClassicInitials(std::string_view token, std::string* out) {
  if (IsInitials(token)) {
    if (out != nullptr) out->append(token);
    return true;
  }
  if (!token.empty() && token.back() == '.') token.remove_suffix(1);
  if (token.empty()) return false;
  int letters = 0;
  bool after_hyphen = false;
  bool any = false;
  for (char c : token) {
    if (c == '-') {
      if (!any || after_hyphen) return false;
      any = true;
      after_hyphen = true;
      continue;
    }
    if (!IsAsciiUpper(c)) return false;
    any = true;
    ++letters;
    after_hyphen = false;
  }
  if (after_hyphen || letters == 0 || letters > 3) return false;
  if (out != nullptr) {
    for (char c : token) {
      *out += c;
      if (c != '-') *out += '.';
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> ClassicInitials(std::string_view token) {
  std::string out;
  if (!AppendClassicInitials(token, &out)) return std::nullopt;
  return out;
}

bool LooksLikeSurname(std::string_view text) {
  static constexpr std::string_view kParticles[] = {
      "van", "von", "de", "der", "den", "da", "di",  "del", "della", "la", "las", "los",
      "le",  "lo",  "du", "dos", "das", "do", "ten", "ter", "y",     "al", "el"};
  text = Trim(text);
  if (text.empty()) return false;
  int words = 0;
  bool capital = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (++words > 4) return false;
    for (char c : word) {
      if (IsAsciiDigit(c) || c == '.' || c == ',' || c == '(' || c == ')' || c == ':' || c == '&' ||
          c == ';') {
        return false;
      }
    }
    // "d'Aquino", "l'Huillier": an elided particle before the capital.
    bool elided =
        word.size() > 2 && IsAsciiLower(word[0]) && word[1] == '\'' && IsUpperOrNonAscii(word[2]);
    if (IsUpperOrNonAscii(word[0]) || elided) {
      capital = true;
      continue;
    }
    bool particle = false;
    for (std::string_view known : kParticles) particle = particle || word == known;
    if (!particle) return false;
  }
  return capital;
}

namespace {

bool LooseSurname(std::string_view text) {
  if (text.empty() || text.size() > 60) return false;
  for (char c : text) {
    if (IsAsciiDigit(c) || c == ':' || c == '(' || c == ')' || c == '&' || c == '|' || c == '?' ||
        c == ',' || c == ';') {
      return false;
    }
  }
  // At most six words between blanks.
  int words = 0;
  for (size_t at = 0; at <= text.size();) {
    size_t blank = text.find(' ', at);
    if (blank == std::string_view::npos) blank = text.size();
    if (!Trim(text.substr(at, blank - at)).empty() && ++words > 6) return false;
    at = blank + 1;
  }
  return true;
}

}  // namespace

namespace {

// Capitals that end the names of organisations far more often than they are
// someone's initials: "Giving USA", "Statistics UK", "Explainable AI".
bool IsCommonAcronym(std::string_view token) {
  static constexpr std::string_view kAcronyms[] = {"USA", "US",  "UK",  "EU",  "UN",  "AI",
                                                   "IT",  "NZ",  "WHO", "FAO", "CDC", "NIH",
                                                   "EPA", "ISO", "IEA", "IMF", "ILO", "NHS"};
  for (std::string_view acronym : kAcronyms) {
    if (token == acronym) return true;
  }
  return false;
}

}  // namespace

bool AppendSurnameInitials(std::string_view name, bool loose_surname, std::string* out) {
  name = Trim(name);
  if (name == "Et al." || name == "et al." || name == "Et al" || name == "et al") {
    if (out != nullptr) out->append("et al.");
    return true;
  }
  // Most fields tried here are titles: initials end in a full stop or a capital.
  if (name.empty() || !(name.back() == '.' || IsAsciiUpper(name.back()))) return false;
  // Initials may come as several tokens: "Sengar S. S.", "Guma A. L. I.".
  constexpr int kMaxTokens = 6;
  std::string_view tokens[kMaxTokens];
  int count = 0;
  std::string_view surname = name;
  while (count < kMaxTokens) {
    size_t blank = surname.rfind(' ');
    if (blank == std::string_view::npos || blank == 0) break;
    std::string_view token = surname.substr(blank + 1);
    bool dotted = IsInitials(token);
    // Undotted capitals count only as the last token ("Calin GA").
    if (!dotted && (count > 0 || !AppendClassicInitials(token, nullptr))) break;
    // A name that is not a surname with initials is kept as written.
    if (!dotted && IsCommonAcronym(token)) return false;
    tokens[count++] = token;
    surname = Trim(surname.substr(0, blank));
  }
  if (count == 0) return false;
  if (!(loose_surname ? LooseSurname(surname) : LooksLikeSurname(surname))) return false;
  if (out != nullptr) {
    out->append(surname);
    out->append(", ");
    for (int i = count - 1; i >= 0; --i) AppendClassicInitials(tokens[i], out);
  }
  return true;
}

std::optional<std::string> FromSurnameInitials(std::string_view name, bool loose_surname) {
  std::string out;
  if (!AppendSurnameInitials(name, loose_surname, &out)) return std::nullopt;
  return out;
}

bool IsSurnameInitials(std::string_view name, bool loose_surname) {
  return AppendSurnameInitials(name, loose_surname, nullptr);
}

std::string FromWosName(std::string_view name) {
  name = Trim(name);
  // "*BIBL NAC", "*US EPA": Web of Science marks a collective author so.
  if (StartsWith(name, "*")) return std::string(name);
  size_t comma = name.find(',');
  if (comma != std::string_view::npos) {
    std::string_view surname = Trim(name.substr(0, comma));
    std::string_view given = Trim(name.substr(comma + 1));
    if (surname.empty() || given.empty()) return std::string(name);
    if (IsWosInitials(given)) return std::string(surname) + ", " + DottedLetters(given);
    if (IsInitials(given)) return std::string(surname) + ", " + std::string(given);
    std::string initials = InitialsOfGivenNames(given);
    if (initials.empty()) return std::string(name);
    return std::string(surname) + ", " + initials;
  }
  size_t blank = name.rfind(' ');
  if (blank != std::string_view::npos && blank > 0) {
    std::string_view surname = Trim(name.substr(0, blank));
    std::string_view initials = name.substr(blank + 1);
    if (IsWosInitials(initials)) return std::string(surname) + ", " + DottedLetters(initials);
  }
  // "Abraham M.", "Arnaud J. A."
  if (auto classic = FromSurnameInitials(name)) return *classic;
  return std::string(name);
}

}  // namespace refyears::reference
