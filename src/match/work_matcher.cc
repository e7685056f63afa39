// Matching one cited year: each text is parsed once into the keys of the
// rules; each rule then groups the texts by its key in a hash map and joins
// each text to the first text of its key (or, where a refusal stood in the
// way, to the first one it may join). The work is linear in the number of
// texts; the order of the texts alone decides which of two refused joins is
// made, so the same texts in the same order give the same works.
//
// Order of the joins: the user's joins, equal folded texts, equal DOIs, equal
// surname + year + volume + first page, equal surname + year + first title
// words. The user's "apart" pairs are in force from the start and refuse every
// join, the user's joins included; volume and page refuse every rule's join but
// the user's and the folded text's (equal folded texts are one text).
#include "match/work_matcher.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "match/fold.h"
#include "match/reference_parser.h"
#include "match/similar_joins.h"
#include "match/text_parts.h"
#include "match/work_joiner.h"

namespace refyears::match {
namespace {

constexpr char kSeparator = '\x1f';
constexpr std::size_t kMinTitleWords = 2;

std::string_view TrimTrailing(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Texts of one key that stand in groups kept apart from each other: a later
// text of the key tries them in order.
struct Candidates {
  static constexpr std::size_t kMax = 4;
  std::array<std::uint32_t, kMax> text;
  std::size_t count = 0;
};

// Joins the texts that share a key (empty keys take no part) under `rule`.
// The keys are found through an open-addressing table of group numbers: one
// allocation per rule and year, none per text.
void JoinByKey(const std::vector<std::string_view>& keys, const char* rule, bool check_parts,
               WorkJoiner* joiner) {
  constexpr std::uint32_t kEmpty = UINT32_MAX;
  std::size_t capacity = 16;
  while (capacity < 2 * keys.size()) capacity <<= 1;
  std::vector<std::uint32_t> slots(capacity, kEmpty);
  std::vector<Candidates> groups;
  const std::hash<std::string_view> hash;
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    if (keys[i].empty()) continue;
    std::size_t slot = hash(keys[i]) & (capacity - 1);
    while (slots[slot] != kEmpty && keys[groups[slots[slot]].text[0]] != keys[i]) {
      slot = (slot + 1) & (capacity - 1);
    }
    if (slots[slot] == kEmpty) {
      slots[slot] = static_cast<std::uint32_t>(groups.size());
      groups.push_back({{i}, 1});
      continue;
    }
    Candidates& c = groups[slots[slot]];
    bool joined = false;
    for (std::size_t k = 0; k < c.count && !joined; ++k) {
      joined = joiner->Join(c.text[k], i, rule, check_parts);
    }
    if (!joined && c.count < Candidates::kMax) c.text[c.count++] = i;
  }
}

// One key per text, kept end to end in one buffer: a year costs a few
// allocations per rule, not one per text.
class KeyColumn {
 public:
  explicit KeyColumn(std::size_t n = 0) : spans_(n, {0, 0}) {}
  std::string& Open(std::size_t i) {  // the buffer to append text i's key to
    current_ = i;
    start_ = bytes_.size();
    return bytes_;
  }
  void Close() {
    spans_[current_] = {static_cast<std::uint32_t>(start_),
                        static_cast<std::uint32_t>(bytes_.size() - start_)};
  }
  std::vector<std::string_view> Views() const {
    std::vector<std::string_view> views;
    views.reserve(spans_.size());
    for (auto [at, size] : spans_) views.emplace_back(bytes_.data() + at, size);
    return views;
  }

 private:
  std::string bytes_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans_;
  std::size_t current_ = 0, start_ = 0;
};

// The parts of each text the variant rules compare.
struct VariantKeys {
  KeyColumn doi, volume_page, title;
  std::vector<std::int32_t> volume, page, dois;  // interned, WorkJoiner::kNone when absent
  std::vector<TextParts> parts;                  // views into this thread's PartsStore
};

// Numbers for the distinct values of one part, in the order they first
// appear, through an open-addressing table sized for the year: no allocation
// per value. The values live in the year's packed parts, which outlast it.
class Interner {
 public:
  explicit Interner(std::size_t texts) {
    std::size_t capacity = 16;
    while (capacity < 2 * texts) capacity <<= 1;
    slots_.assign(capacity, WorkJoiner::kNone);
  }
  std::int32_t Of(std::string_view value) {
    if (value.empty()) return WorkJoiner::kNone;
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>()(value) & mask;
    while (slots_[slot] != WorkJoiner::kNone) {
      if (values_[static_cast<std::size_t>(slots_[slot])] == value) return slots_[slot];
      slot = (slot + 1) & mask;
    }
    slots_[slot] = static_cast<std::int32_t>(values_.size());
    values_.push_back(value);
    return slots_[slot];
  }

 private:
  std::vector<std::int32_t> slots_;
  std::vector<std::string_view> values_;
};

// The texts of a year whose packed parts stay with the thread for the next
// year: a small year reuses them, a large one gives back what it took beyond.
constexpr std::size_t kPooledTexts = 16384;

PartsStore& ThreadStore() {
  thread_local PartsStore store;
  return store;
}

VariantKeys KeysOf(const std::vector<ReferenceText>& texts) {
  const std::size_t n = texts.size();
  VariantKeys keys{KeyColumn(n),
                   KeyColumn(n),
                   KeyColumn(n),
                   std::vector<std::int32_t>(n),
                   std::vector<std::int32_t>(n),
                   std::vector<std::int32_t>(n),
                   std::vector<TextParts>(n)};
  PartsStore& store = ThreadStore();
  store.Clear(kPooledTexts);
  // One text at a time in buffers reused from text to text; what the rules
  // need of it is packed into the store.
  thread_local ParsedReference p;
  Interner volumes(n), pages(n), dois(n);
  char year[16];
  for (std::size_t i = 0; i < n; ++i) {
    ParseReferenceInto(texts[i].text, &p);
    TextParts& t = keys.parts[i];
    store.Add(p, &t);
    if (!p.doi.empty()) {
      keys.doi.Open(i) += p.doi;
      keys.doi.Close();
    }
    t.volume = keys.volume[i] = volumes.Of(t.parsed->volume_text);
    t.page = keys.page[i] = pages.Of(t.parsed->page_text);
    t.doi = keys.dois[i] = dois.Of(t.parsed->doi_text);
    // Without a named author and a year, author, volume and page say too little.
    if (p.anonymous || p.surname.empty() || p.year == 0) continue;
    year[0] = kSeparator;
    char* end = std::to_chars(year + 1, year + sizeof year - 1, p.year).ptr;
    *end++ = kSeparator;
    const auto year_size = static_cast<std::size_t>(end - year);
    if (!p.volume.empty() && !p.first_page.empty()) {
      std::string& key = keys.volume_page.Open(i);
      key.append(p.surname).append(year, year_size).append(p.volume);
      key.append(1, kSeparator).append(p.first_page);
      keys.volume_page.Close();
    }
    if (p.title_words.size() >= kMinTitleWords) {
      std::string& key = keys.title.Open(i);
      key.append(p.surname).append(year, year_size);
      for (const std::string& w : p.title_words) key.append(w).append(1, ' ');
      keys.title.Close();
    }
  }
  return keys;
}

// The user's decisions, by the indexes of the texts they name.
void ApplyDecisions(const std::vector<ReferenceText>& texts, const Decisions& decisions,
                    WorkJoiner* joiner) {
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> named;
  for (const auto* list : {&decisions.aparts(), &decisions.joins()}) {
    for (const auto& [a, b] : *list) {
      named.try_emplace(TrimTrailing(a));
      named.try_emplace(TrimTrailing(b));
    }
  }
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    auto it = named.find(TrimTrailing(texts[i].text));
    if (it != named.end()) it->second.push_back(i);
  }
  auto each_pair = [&](const std::string& a, const std::string& b, auto&& act) {
    for (std::uint32_t x : named[TrimTrailing(a)]) {
      for (std::uint32_t y : named[TrimTrailing(b)]) act(x, y);
    }
  };
  for (const auto& [a, b] : decisions.aparts()) {
    each_pair(a, b, [&](std::uint32_t x, std::uint32_t y) { joiner->KeepApart(x, y); });
  }
  for (const auto& [a, b] : decisions.joins()) {
    each_pair(a, b, [&](std::uint32_t x, std::uint32_t y) { joiner->Join(x, y, "user", false); });
  }
}

}  // namespace

std::vector<Membership> MatchYear(const std::vector<ReferenceText>& texts, Mode mode,
                                  const Decisions& decisions) {
  const std::size_t n = texts.size();
  VariantKeys keys;
  if (mode == Mode::kVariants) {
    keys = KeysOf(texts);
  } else {
    keys.volume.assign(n, WorkJoiner::kNone);
    keys.page.assign(n, WorkJoiner::kNone);
  }
  WorkJoiner joiner(keys.volume, keys.page, keys.dois);
  if (mode == Mode::kVariants) {
    std::vector<std::uint32_t> titled(n, WorkJoiner::kNoText);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (keys.parts[i].parsed->title_tokens.size() >= 2) titled[i] = i;
    }
    joiner.SetTitles(std::move(titled), [&keys](std::uint32_t a, std::uint32_t b) {
      return TitlesAgree(keys.parts[a], keys.parts[b]);
    });
  }
  if (!decisions.empty()) ApplyDecisions(texts, decisions, &joiner);

  KeyColumn folded(mode == Mode::kNone ? 0 : n);
  std::vector<std::string_view> text_keys;
  if (mode == Mode::kNone) {
    text_keys.reserve(n);
    for (const ReferenceText& t : texts) text_keys.emplace_back(t.text);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      AppendFolded(texts[i].text, &folded.Open(i));
      folded.Close();
    }
    text_keys = folded.Views();
  }
  JoinByKey(text_keys, "text", false, &joiner);
  if (mode == Mode::kVariants) {
    JoinByKey(keys.doi.Views(), "doi", true, &joiner);
    JoinByKey(keys.volume_page.Views(), "volume-page", true, &joiner);
    JoinByKey(keys.title.Views(), "title", true, &joiner);
    JoinSimilar(keys.parts, &joiner);
  }
  std::vector<Membership> members = joiner.Memberships();
  if (mode == Mode::kVariants) ThreadStore().Clear(kPooledTexts);
  return members;
}

}  // namespace refyears::match
