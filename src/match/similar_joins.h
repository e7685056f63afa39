// The joins made where no exact key is shared: texts of one cited year that
// name one work in other words (a surname with or without its particles, or
// with a typo; a title shortened, cut or with a typo; a source abbreviated).
//
// Candidate pairs come from sorting the year's texts by a few cheap keys
// (surname then title, the surname read backwards then title, title then
// surname, volume and page then surname) and comparing each text with the
// next few in each order: the variants of one work sort near each other in
// one of the orders, and the work stays linear in the number of texts. A pair
// is judged by `JudgePair`; chapters cited "in" a book that is also cited
// whole join the book (`InBook`); short forms (no title of their own) join
// only the one work they fit, after the texts with titles have been grouped.
#pragma once

#include <cstdint>
#include <vector>

#include "match/reference_parser.h"
#include "match/work_joiner.h"

namespace refyears::match {

// One text's parts with its volume, first page and DOI as small numbers.
// The numbers come first, in one small record per text, so that most pairs
// are told apart without reaching the parsed strings.
struct TextParts {
  const ParsedReference* reference = nullptr;
  std::int32_t volume = WorkJoiner::kNone;
  std::int32_t page = WorkJoiner::kNone;
  std::int32_t doi = WorkJoiner::kNone;
  // One bit per title word, by its first two letters: titles that share few
  // bits share few words, and are told apart without comparing the words.
  std::uint64_t title_bits = 0;
  bool titled = false;  // two significant title words or more
  bool named = false;   // a first author with a surname
  // The surname's first and last four bytes (zero-padded), and its first
  // byte: two surnames that share neither end nor first letter differ.
  std::uint32_t surname_head = 0, surname_tail = 0;
  std::uint8_t initial = 0;  // the first initial, 0 without one
};

// The title bits of `words`.
std::uint64_t TitleBits(const std::vector<std::string>& words);
// Fills the fields of `parts` that come from its parsed reference.
void SetParts(const ParsedReference& reference, TextParts* parts);

enum class Verdict {
  kApart,
  kSameWork,   // join now
  kShortForm,  // one text names the work too briefly to tell it alone: join if only one work fits
};

struct Judgement {
  Verdict verdict = Verdict::kApart;
  const char* rule = "";
  bool pages_differ = false;  // joined although their first pages differ (the same title)
};

Judgement JudgePair(const TextParts& a, const TextParts& b);

// True unless both texts have titles that name different works.
bool TitlesAgree(const ParsedReference& a, const ParsedReference& b);

// True when `chapter` is cited "in" the book `book` names as a whole: the
// same author, a chapter with a title of its own and the book's name as its
// source, neither with a volume, and the book's name no serial's ("Proc.",
// "Journal", "Rev." and the like).
bool InBook(const TextParts& chapter, const TextParts& book);

// Finds and makes the joins of similar texts, after the exact keys' joins.
void JoinSimilar(const std::vector<TextParts>& parts, WorkJoiner* joiner);

}  // namespace refyears::match
