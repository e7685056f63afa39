// Small string similarities for cited-reference parts, on folded words
// (see fold.h): a bounded edit distance, the word tests that read
// abbreviations and cut words, and a token-set similarity of two word lists.
// No library of the kind is packaged, so these are our own; all are
// deterministic and allocate nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace refyears::match {

// The Levenshtein distance of `a` and `b` (bytes), or `limit + 1` when it is
// larger than `limit`; costs O(|a| * (2 * limit + 1)).
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

// How one word may stand for another.
enum class WordMatch {
  kEqual,      // the same word
  kTypo,       // one edit apart (two for words of eight letters or more), five letters or more
  kShortened,  // a prefix ("behav" of "behavior") or an abbreviation that keeps the first
               // letter and the order of the letters ("physl" of "physiology")
  kNone,
};

// `min_shortened` is the shortest word read as a shortened form: 3 for
// titles, 1 for sources ("j" for "journal").
WordMatch MatchWords(std::string_view a, std::string_view b, std::size_t min_shortened);

struct WordsSimilarity {
  std::size_t matched = 0;  // words of the shorter list matched, each to its own word of the other
  double set = 0;           // matched / the longer list's size
  double contained = 0;     // matched / the shorter list's size
  bool in_front = false;    // the matched words of the longer list all lie among its first
                            // (shorter size + 2) words: the shorter is the longer cut short
  bool same_start = false;  // the first words of both lists are matched to each other
};

// Greedy one-to-one matching of the words of `a` and `b`, equal words first,
// then typos and shortened forms in order.
WordsSimilarity CompareWords(std::span<const std::string_view> a,
                             std::span<const std::string_view> b, std::size_t min_shortened);

}  // namespace refyears::match
