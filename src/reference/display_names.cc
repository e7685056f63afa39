#include "reference/display_names.h"

#include <vector>

#include "base/text_util.h"
#include "reference/names.h"

namespace refyears::reference {

namespace {

// Words that belong to the surname that follows them: "De Felice", "van der Berg".
bool IsParticle(std::string_view word) {
  std::string lower = FoldKey(word);
  for (const char* particle : {"van", "von", "de", "der", "den", "del", "della", "di", "da", "du",
                               "dos", "das", "le", "la", "ten", "ter", "bin", "al", "el"}) {
    if (lower == particle) return true;
  }
  return false;
}

std::string Join(const std::vector<std::string_view>& words, size_t begin, size_t end) {
  std::string out;
  for (size_t i = begin; i < end; ++i) {
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

}  // namespace

std::string FamilyGiven(std::string_view family, std::string_view given) {
  std::string surname = OneLine(Trim(family));
  std::string_view bare = Trim(given);
  if (surname.empty()) return SurnameFirst(given);
  std::string initials = IsInitials(bare) ? std::string(bare) : InitialsOfGivenNames(bare);
  if (initials.empty()) return surname;
  return surname + ", " + initials;
}

std::string SurnameFirst(std::string_view name) {
  std::string one = OneLine(Trim(name));
  std::string_view text = one;
  size_t comma = text.find(", ");
  if (comma != std::string_view::npos)
    return FamilyGiven(text.substr(0, comma), text.substr(comma + 2));
  std::vector<std::string_view> words = SplitViews(text, " ");
  if (words.size() <= 1) return one;
  // "Bach F.R.": the initials last.
  if (std::optional<std::string> initials = ClassicInitials(words.back());
      initials && !ClassicInitials(words.front())) {
    return Join(words, 0, words.size() - 1) + ", " + *initials;
  }
  // "F.R. Bach", "J. M. Borwein": the initials first.
  size_t given_end = 0;
  while (given_end + 1 < words.size() && ClassicInitials(words[given_end])) ++given_end;
  if (given_end > 0) {
    std::string initials;
    for (size_t i = 0; i < given_end; ++i) initials += *ClassicInitials(words[i]);
    return Join(words, given_end, words.size()) + ", " + initials;
  }
  // "Francesca De Felice": the last word, with the particles before it; a
  // particle in lower case starts the surname wherever it stands ("Derek J.
  // de Solla Price").
  size_t surname_begin = words.size() - 1;
  while (surname_begin > 1 && IsParticle(words[surname_begin - 1])) --surname_begin;
  for (size_t i = 1; i < surname_begin; ++i) {
    if (IsParticle(words[i]) && IsAsciiLower(words[i][0])) {
      surname_begin = i;
      break;
    }
  }
  std::string initials = InitialsOfGivenNames(Join(words, 0, surname_begin));
  std::string surname = Join(words, surname_begin, words.size());
  return initials.empty() ? surname : surname + ", " + initials;
}

}  // namespace refyears::reference
