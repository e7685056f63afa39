#include "match/similarity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace refyears::match {

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > limit) return limit + 1;
  // One row of the table; words here are short, longer ones are cut to the row.
  constexpr std::size_t kMax = 64;
  if (b.size() >= kMax) return a == b ? 0 : limit + 1;
  std::array<std::size_t, kMax + 1> row;
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t best = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({up + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = up;
      best = std::min(best, row[j]);
    }
    if (best > limit) return limit + 1;
  }
  return std::min(row[b.size()], limit + 1);
}

namespace {

// `shorter` keeps the first letter of `full` and the order of its letters.
bool IsShortenedForm(std::string_view shorter, std::string_view full) {
  if (shorter.empty() || shorter.size() >= full.size() || shorter[0] != full[0]) return false;
  std::size_t j = 0;
  for (char c : shorter) {
    while (j < full.size() && full[j] != c) ++j;
    if (j == full.size()) return false;
    ++j;
  }
  return true;
}

// a == b, with the sizes and first bytes compared in place (most words differ there).
bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}

// A word's first byte, or 256 for an empty word.
std::uint16_t FirstByte(std::string_view w) {
  return w.empty() ? 256 : static_cast<unsigned char>(w[0]);
}

bool IsNumber(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

WordMatch MatchWords(std::string_view a, std::string_view b, std::size_t min_shortened) {
  // Every match keeps the first letter: most pairs of words end here.
  if (!a.empty() && !b.empty() && a[0] != b[0]) return WordMatch::kNone;
  if (a == b) return WordMatch::kEqual;
  // Numbers are equal or different: "2" is no typo of "3".
  if (IsNumber(a) || IsNumber(b)) return WordMatch::kNone;
  std::string_view shorter = a.size() <= b.size() ? a : b;
  std::string_view longer = a.size() <= b.size() ? b : a;
  if (shorter.size() >= min_shortened && IsShortenedForm(shorter, longer)) {
    return WordMatch::kShortened;
  }
  // A typo in the first letter is rare, and testing it first spares most distances.
  if (shorter.size() >= 5 && a[0] == b[0]) {
    std::size_t limit = shorter.size() >= 8 ? 2 : 1;
    if (EditDistance(a, b, limit) <= limit) return WordMatch::kTypo;
  }
  return WordMatch::kNone;
}

WordsSimilarity CompareWords(std::span<const std::string_view> a,
                             std::span<const std::string_view> b, std::size_t min_shortened) {
  WordsSimilarity s;
  if (a.empty() || b.empty()) return s;
  const auto& shorter = a.size() <= b.size() ? a : b;
  const auto& longer = a.size() <= b.size() ? b : a;
  // Which words of the longer list are taken, as bits (lists are cut to 64 words).
  const std::size_t n = std::min<std::size_t>(longer.size(), 64);
  std::uint64_t taken = 0;
  std::uint64_t matched_shorter = 0;
  std::size_t last = 0;
  auto take = [&](std::size_t i, std::size_t j) {
    taken |= std::uint64_t{1} << j;
    matched_shorter |= std::uint64_t{1} << i;
    ++s.matched;
    last = std::max(last, j);
  };
  const std::size_t m = std::min<std::size_t>(shorter.size(), 64);
  // Words match only with the same first byte (see MatchWords), so each word
  // of the shorter list is tried only against the words of the longer that
  // begin as it does (or are empty, which are tried with all).
  std::array<std::uint16_t, 64> first;
  std::uint64_t empty = 0;
  for (std::size_t j = 0; j < n; ++j) {
    first[j] = FirstByte(longer[j]);
    empty |= std::uint64_t{longer[j].empty()} << j;
  }
  auto candidates = [&](std::string_view word) {
    if (word.empty()) return ~taken & (n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1);
    const std::uint16_t f = FirstByte(word);
    std::uint64_t same = empty;
    for (std::size_t j = 0; j < n; ++j) same |= std::uint64_t{first[j] == f} << j;
    return same & ~taken;
  };
  // In the order of the longer list, the first word that `fits`.
  auto first_fit = [&](std::size_t i, auto fits) {
    for (std::uint64_t c = candidates(shorter[i]); c != 0; c &= c - 1) {
      const auto j = static_cast<std::size_t>(std::countr_zero(c));
      if (fits(shorter[i], longer[j])) {
        take(i, j);
        return;
      }
    }
  };
  for (std::size_t i = 0; i < m; ++i) first_fit(i, SameWord);
  for (std::size_t i = 0; i < m; ++i) {
    if (matched_shorter >> i & 1) continue;
    first_fit(i, [&](std::string_view x, std::string_view y) {
      return MatchWords(x, y, min_shortened) != WordMatch::kNone;
    });
  }
  s.set = static_cast<double>(s.matched) / static_cast<double>(longer.size());
  s.contained = static_cast<double>(s.matched) / static_cast<double>(shorter.size());
  s.in_front = s.matched > 0 && last < shorter.size() + 2;
  s.same_start = (matched_shorter & 1) && (taken & 1) &&
                 MatchWords(shorter[0], longer[0], min_shortened) != WordMatch::kNone;
  return s;
}

}  // namespace refyears::match
