// Groups the reference texts of one cited year into cited works.
//
// The report hands over the distinct texts of one cited year (as stored in
// cr, trailing blanks trimmed) with the number of cr rows carrying each; the
// matcher says which work each text belongs to and which rule joined it.
// Every rule works within one cited year, so memory is bounded by the largest
// year.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace refyears::match {

enum class Mode {
  kNone,      // every distinct stored text is a work of its own
  kExact,     // texts equal after folding case, blanks, punctuation, diacritics
  kVariants,  // kExact, then the variant rules (DOI, author/year/volume/page, title words)
};

struct ReferenceText {
  std::string text;       // as stored in cr, trailing blanks trimmed
  std::uint64_t ncr = 0;  // cr rows carrying this text
};

struct Membership {
  std::size_t work = 0;  // 0 .. works-1 within the year, numbered by each work's first text
  std::string rule;      // "exact" for the first text of its work, else the rule that joined it
};

// Pairs of texts the user decided on: joined as one work, or kept apart.
// Applied on top of the rules, in every mode: a join joins even where a rule
// refuses; an apart keeps the two texts in different works against every rule
// and every chain of joins, and wins over a join of the same pair. Texts are
// compared as given, trailing blanks, tabs and CRs aside; a pair naming a text
// that is not among the year's texts does nothing.
class Decisions {
 public:
  // `line`: the line of the decisions file the pair stands on (0: none).
  void Join(std::string a, std::string b, long line = 0);
  void KeepApart(std::string a, std::string b, long line = 0);
  bool empty() const { return joins_.empty() && aparts_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& joins() const { return joins_; }
  const std::vector<std::pair<std::string, std::string>>& aparts() const { return aparts_; }
  // The line of each pair of joins() and of aparts(), in the same order.
  const std::vector<long>& join_lines() const { return join_lines_; }
  const std::vector<long>& apart_lines() const { return apart_lines_; }

 private:
  std::vector<std::pair<std::string, std::string>> joins_;
  std::vector<std::pair<std::string, std::string>> aparts_;
  std::vector<long> join_lines_;
  std::vector<long> apart_lines_;
};

// Reads a file of user decisions (one pair of texts a line, to be joined or
// kept apart; the CSV format is described in decisions.cc). False with a message naming the file,
// the line and the cause when it cannot be read or a line is malformed.
bool LoadDecisions(const std::string& path, Decisions* decisions, std::string* error);

// The text folded for the exact rule: case, blanks, punctuation and
// diacritics removed or folded.
std::string FoldText(std::string_view text);

// One membership per text, in the order given; deterministic for the same
// texts in the same order.
std::vector<Membership> MatchYear(const std::vector<ReferenceText>& texts, Mode mode,
                                  const Decisions& decisions = {});

}  // namespace refyears::match
