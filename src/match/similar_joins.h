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

#include "match/text_parts.h"
#include "match/work_joiner.h"

namespace refyears::match {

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

// What the small records tell alone: false when the two texts are plainly
// different works (JudgePair then says kApart).
bool MayBeOneWork(const TextParts& a, const TextParts& b);

Judgement JudgePair(const TextParts& a, const TextParts& b);

// True unless both texts have titles that name different works.
bool TitlesAgree(const TextParts& a, const TextParts& b);

// True when `chapter` is cited "in" the book `book` names as a whole: the
// same author, a chapter with a title of its own and the book's name as its
// source, neither with a volume, and the book's name no serial's ("Proc.",
// "Journal", "Rev." and the like).
bool InBook(const TextParts& chapter, const TextParts& book);

// Finds and makes the joins of similar texts, after the exact keys' joins.
void JoinSimilar(const std::vector<TextParts>& parts, WorkJoiner* joiner);

}  // namespace refyears::match
