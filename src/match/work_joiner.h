// Union-find over the texts of one cited year, with the refusals that keep
// different works apart: two groups are not joined when both have a volume,
// a first page or a DOI and these differ, when both have a title and the
// titles name different works, or when a user decision keeps a text of one
// apart from a text of the other. A group never comes to hold two
// different volumes or pages through a checked join, so a refusal holds
// however long the chain of joins that would have bridged it. Only unchecked
// joins (the user's, and equal folded texts) make a group with several
// volumes; it then takes in a text whose volume is one of them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "match/work_matcher.h"

namespace refyears::match {

// The volumes (or the first pages) of each group: one value, none, or in
// the rare group of several values, a set.
class PartValues {
 public:
  static constexpr std::int32_t kNone = -1;
  explicit PartValues(std::vector<std::int32_t> values) : value_(std::move(values)) {}
  // True when both groups have values and none in common.
  bool Conflict(std::uint32_t ra, std::uint32_t rb) const;
  // The values of group `from` added to those of `into`.
  void Merge(std::uint32_t into, std::uint32_t from);

 private:
  static constexpr std::int32_t kSeveral = -2;  // the values are in several_
  // The values of a group, in place: a group of several values is not copied
  // each time a checked join tests it.
  std::span<const std::int32_t> Set(std::uint32_t root) const;
  std::vector<std::int32_t> value_;                                       // per root
  std::unordered_map<std::uint32_t, std::vector<std::int32_t>> several_;  // sorted
};

class WorkJoiner {
 public:
  static constexpr std::int32_t kNone = PartValues::kNone;  // no volume (or page) known

  static constexpr std::uint32_t kNoText = UINT32_MAX;
  // Says whether the works of two texts with titles may be one: a group keeps
  // the first text with a title it took in, and a checked join of two groups
  // that both have one asks this of the two.
  using TitlesAgree = std::function<bool(std::uint32_t, std::uint32_t)>;

  // `volumes`, `pages` and `dois` give each text's value as a small number
  // (kNone when the text shows none).
  WorkJoiner(std::vector<std::int32_t> volumes, std::vector<std::int32_t> pages,
             std::vector<std::int32_t> dois = {});
  // The texts with a title (their own index, kNoText for the others) and the test of two.
  void SetTitles(std::vector<std::uint32_t> titled, TitlesAgree agree);

  // Marks texts a and b as kept apart, before any join.
  void KeepApart(std::uint32_t a, std::uint32_t b);

  std::uint32_t Find(std::uint32_t x);
  // Joins the groups of a and b under `rule` unless a refusal forbids it;
  // `check_parts` says whether volume and page refuse. True when a and b end
  // in one group (also when they were already).
  // `pages_may_differ` lets a checked join through different first pages (the
  // caller has seen the same title, or pages one or two apart).
  bool Join(std::uint32_t a, std::uint32_t b, const char* rule, bool check_parts,
            bool pages_may_differ = false);
  // True when a checked join of the groups of a and b would be refused.
  bool Refused(std::uint32_t a, std::uint32_t b, bool pages_may_differ = false);
  // Joins a chapter's group to the group of the book it is cited in: the
  // chapter's title and first page name a part of the work, not another
  // work, so only volumes, DOIs and the user's decisions refuse. The group
  // keeps the book's title where the book's group has one.
  bool JoinPartOf(std::uint32_t chapter, std::uint32_t book, const char* rule);

  // One membership per text: works numbered by their first text, rules from
  // the joins by which each text was reached from its work's first text.
  std::vector<Membership> Memberships();

 private:
  struct Edge {
    std::uint32_t a, b;
    const char* rule;
  };
  bool Apart(std::uint32_t ra, std::uint32_t rb) const;
  // Makes one group of the roots ra and rb, the join of texts a and b.
  void Unite(std::uint32_t ra, std::uint32_t rb, std::uint32_t a, std::uint32_t b,
             const char* rule);

  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> size_;
  PartValues volume_;
  PartValues page_;
  PartValues doi_;
  std::vector<std::uint32_t> titled_;  // per root: its first text with a title, or kNoText
  TitlesAgree titles_agree_;
  // Per root, sorted: 2 * decision + side for each kept-apart text in the group.
  std::vector<std::vector<std::uint32_t>> apart_;
  std::uint32_t decisions_ = 0;
  std::vector<Edge> edges_;
};

}  // namespace refyears::match
