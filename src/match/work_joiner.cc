/*
 * Groups texts by union-find, where each root carries its group's volumes, pages, DOIs, title text
 * and kept-apart tags. A join finds both roots, tests them for a refusal, then merges these values
 * into the surviving root and records the two texts as an edge. Titles and kept-apart decisions
 * are set before the joins. The trees answer which group a text is in; the edges are walked at the
 * end to tell by which rule it came there.
 */
#include "match/work_joiner.h"

#include <algorithm>
#include <numeric>

namespace refyears::match {
std::span<const std::int32_t> PartValues::Set(std::uint32_t root) const {
  if (value_[root] == kSeveral) return several_.at(root);
  if (value_[root] == kNone) return {};
  return {&value_[root], 1};
}

// Both sets are sorted, so one pass finds a shared value: {3, 7} and {5, 7} step past 3 and 5,
// meet at 7 and do not conflict.
bool PartValues::Conflict(std::uint32_t ra, std::uint32_t rb) const {
  std::int32_t a = value_[ra], b = value_[rb];
  if (a == kNone || b == kNone) return false;
  if (a != kSeveral && b != kSeveral) return a != b;
  const std::span<const std::int32_t> x = Set(ra), y = Set(rb);
  auto i = x.begin(), j = y.begin();
  while (i != x.end() && j != y.end()) {
    if (*i == *j) return false;
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return true;
}

void PartValues::Merge(std::uint32_t into, std::uint32_t from) {
  std::int32_t a = value_[into], b = value_[from];
  // Two groups marked kSeveral go on even though the marks are equal, since their sets may differ.
  if (b == kNone || (a == b && a != kSeveral)) return;
  if (a == kNone) {
    value_[into] = b;
    if (b == kSeveral) several_[into] = several_.extract(from).mapped();
    return;
  }
  // x and y are read whole before value_ and several_ change.
  const std::span<const std::int32_t> x = Set(into), y = Set(from);
  std::vector<std::int32_t> both;
  std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(both));
  several_.erase(from);
  value_[into] = kSeveral;
  several_[into] = std::move(both);
}

// The members are built in their declared order: parent_ and size_ take their length before
// volumes is moved from, and the default for doi_ reads it from parent_.
WorkJoiner::WorkJoiner(std::vector<std::int32_t> volumes, std::vector<std::int32_t> pages,
                       std::vector<std::int32_t> dois)
    : parent_(volumes.size()),
      size_(volumes.size(), 1),
      volume_(std::move(volumes)),
      page_(std::move(pages)),
      doi_(dois.empty() ? std::vector<std::int32_t>(parent_.size(), kNone) : std::move(dois)) {
  std::iota(parent_.begin(), parent_.end(), 0u);
}

void WorkJoiner::SetTitles(std::vector<std::uint32_t> titled, TitlesAgree agree) {
  // Called before any join: every text is its own root.
  titled_ = std::move(titled);
  titles_agree_ = std::move(agree);
}

bool WorkJoiner::Refused(std::uint32_t a, std::uint32_t b, bool pages_may_differ) {
  std::uint32_t ra = Find(a), rb = Find(b);
  if (ra == rb) return false;
  if (volume_.Conflict(ra, rb) || doi_.Conflict(ra, rb)) return true;
  if (!pages_may_differ && page_.Conflict(ra, rb)) return true;
  // Only one title text per group is compared, however many titled texts the group holds.
  if (!titled_.empty() && titled_[ra] != kNoText && titled_[rb] != kNoText &&
      !titles_agree_(titled_[ra], titled_[rb])) {
    return true;
  }
  return Apart(ra, rb);
}

// Decision 3 puts tag 6 on one side and tag 7 on the other, so flipping the lowest bit of a tag
// gives its opposite.
void WorkJoiner::KeepApart(std::uint32_t a, std::uint32_t b) {
  if (apart_.empty()) apart_.resize(parent_.size());
  std::uint32_t id = decisions_++;
  auto add = [&](std::uint32_t x, std::uint32_t tag) {
    auto& tags = apart_[Find(x)];
    tags.insert(std::upper_bound(tags.begin(), tags.end(), tag), tag);
  };
  add(a, 2 * id);
  add(b, 2 * id + 1);
}

std::uint32_t WorkJoiner::Find(std::uint32_t x) {
  while (parent_[x] != x) {
    // Each step points x at its grandparent, which shortens the path for later calls.
    parent_[x] = parent_[parent_[x]];
    x = parent_[x];
  }
  return x;
}

bool WorkJoiner::Apart(std::uint32_t ra, std::uint32_t rb) const {
  if (apart_.empty()) return false;
  const auto& x = apart_[ra];
  const auto& y = apart_[rb];
  const auto& small = x.size() <= y.size() ? x : y;
  const auto& large = x.size() <= y.size() ? y : x;
  for (std::uint32_t tag : small) {
    if (std::binary_search(large.begin(), large.end(), tag ^ 1u)) return true;
  }
  return false;
}

bool WorkJoiner::Join(std::uint32_t a, std::uint32_t b, const char* rule, bool check_parts,
                      bool pages_may_differ) {
  std::uint32_t ra = Find(a), rb = Find(b);
  if (ra == rb) return true;
  if (check_parts && Refused(ra, rb, pages_may_differ)) return false;
  // Asked again for unchecked joins, which skip Refused: a user's decision to keep texts apart
  // holds against them too.
  if (Apart(ra, rb)) return false;
  Unite(ra, rb, a, b, rule);
  return true;
}

bool WorkJoiner::JoinPartOf(std::uint32_t chapter, std::uint32_t book, const char* rule) {
  std::uint32_t ra = Find(chapter), rb = Find(book);
  if (ra == rb) return true;
  if (volume_.Conflict(ra, rb) || doi_.Conflict(ra, rb) || Apart(ra, rb)) return false;
  // The book's title stands for the group.
  if (!titled_.empty() && titled_[rb] != kNoText) titled_[ra] = titled_[rb];
  Unite(ra, rb, chapter, book, rule);
  return true;
}

void WorkJoiner::Unite(std::uint32_t ra, std::uint32_t rb, std::uint32_t a, std::uint32_t b,
                       const char* rule) {
  // The smaller tree goes under the larger, which keeps paths short. Only the roots are swapped; a
  // and b stay the texts that were joined.
  if (size_[ra] < size_[rb]) std::swap(ra, rb);
  parent_[rb] = ra;
  size_[ra] += size_[rb];
  volume_.Merge(ra, rb);
  page_.Merge(ra, rb);
  doi_.Merge(ra, rb);
  // The surviving root keeps its own title text and takes the other's only when it has none.
  if (!titled_.empty() && titled_[ra] == kNoText) titled_[ra] = titled_[rb];
  if (!apart_.empty() && !apart_[rb].empty()) {
    std::vector<std::uint32_t> tags;
    // Merging keeps the tags sorted, as the binary search in Apart needs.
    std::merge(apart_[ra].begin(), apart_[ra].end(), apart_[rb].begin(), apart_[rb].end(),
               std::back_inserter(tags));
    apart_[ra] = std::move(tags);
    apart_[rb].clear();
  }
  // Only the pointer to the rule is stored, so its characters must last until Memberships has read
  // them.
  edges_.push_back({a, b, rule});
}

// Edges are recorded only between different groups, so they form a forest and one path leads from
// a work's first text to each other text.
std::vector<Membership> WorkJoiner::Memberships() {
  const std::uint32_t n = static_cast<std::uint32_t>(parent_.size());
  // The joins as an adjacency list (compressed rows), in the order they were made.
  std::vector<std::uint32_t> start(n + 1, 0);
  for (const Edge& e : edges_) {
    ++start[e.a + 1];
    ++start[e.b + 1];
  }
  // With joins 0-1 and 1-2 the counts 0, 1, 2, 1 become 0, 1, 3, 4: text 1 owns entries 1 and 2.
  std::partial_sum(start.begin(), start.end(), start.begin());
  // A separate cursor per row, so that start still marks the row bounds for the walk.
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  std::vector<std::uint32_t> edge_of(2 * edges_.size());
  for (std::uint32_t i = 0; i < edges_.size(); ++i) {
    edge_of[fill[edges_[i].a]++] = i;
    edge_of[fill[edges_[i].b]++] = i;
  }

  std::vector<Membership> result(n);
  std::vector<bool> reached(n, false);
  std::vector<std::uint32_t> queue;
  std::size_t works = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (reached[i]) continue;
    // i is the first text of a new work: walk its joins breadth first.
    std::size_t work = works++;
    reached[i] = true;
    result[i] = {work, "exact"};
    queue.assign(1, i);
    for (std::size_t q = 0; q < queue.size(); ++q) {
      std::uint32_t x = queue[q];
      for (std::uint32_t k = start[x]; k < start[x + 1]; ++k) {
        const Edge& e = edges_[edge_of[k]];
        std::uint32_t y = e.a == x ? e.b : e.a;
        if (reached[y]) continue;
        reached[y] = true;
        // The rule is that of the last join on the path: with 0-1 by one rule and 1-2 by another,
        // text 2 gets the second.
        result[y] = {work, e.rule};
        queue.push_back(y);
      }
    }
  }
  return result;
}

}  // namespace refyears::match
