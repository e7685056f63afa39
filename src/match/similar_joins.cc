#include "match/similar_joins.h"

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>

#include "match/similarity.h"

namespace refyears::match {
namespace {

constexpr std::size_t kWindow = 10;       // texts compared after each one in the surname orders
constexpr std::size_t kNarrowWindow = 5;  // in the orders that look past the surname
constexpr std::size_t kSmallBlock = 64;   // texts of one surname compared each with each
constexpr std::size_t kMinSurname = 4;    // the shortest surname read inside a longer one
constexpr std::size_t kMinTitle = 2;      // significant words for a text to count as titled

enum class Authors {
  kDiffer,
  kSwapped,  // given name and surname swapped ("Mikhail, B." for "Bakhtin, M.")
  kTypo,     // one or two letters apart
  kAffix,    // one within the other: with or without particles or other names
  kSame,
};

// "desollaprice" and "price", "ramonycajal" and "ramon", "bornmann" and
// "bommann": one surname written with or without its particles or other
// names, or with a typo after its first letter.
Authors CompareSurnames(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return Authors::kDiffer;
  if (a == b) return Authors::kSame;
  std::string_view shorter = a.size() <= b.size() ? a : b;
  std::string_view longer = a.size() <= b.size() ? b : a;
  if (shorter.size() < kMinSurname) return Authors::kDiffer;
  if (longer.starts_with(shorter) || longer.ends_with(shorter)) {
    return Authors::kAffix;
  }
  if (a[0] != b[0]) return Authors::kDiffer;
  std::size_t limit = shorter.size() >= 7 ? 2 : 1;
  return EditDistance(a, b, limit) <= limit ? Authors::kTypo : Authors::kDiffer;
}

// Each surname begins with the other's first initial, and the two begin
// differently: one name written given name first.
bool Swapped(const PartViews& a, const PartViews& b) {
  return !a.surname.empty() && !b.surname.empty() && !a.initials.empty() && !b.initials.empty() &&
         a.surname[0] != b.surname[0] && a.surname[0] == b.initials[0] &&
         b.surname[0] == a.initials[0];
}

// Initials agree when either is missing or the first of one is among the other's.
bool InitialsAgree(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return true;
  return b.find(a[0]) != std::string_view::npos || a.find(b[0]) != std::string_view::npos;
}

bool Titled(const PartViews& r) { return r.title_tokens.size() >= kMinTitle; }

// Two titles name one work: most words shared (typos and shortened words
// counted), or the shorter is the longer without its subtitle.
bool SameTitle(const WordsSimilarity& s, std::size_t shorter) {
  return s.set >= 0.8 || (shorter >= kMinTitle && s.contained >= 0.99 && s.in_front);
}

// Words that mark a serial, not a book: a text "in" one is an article.
// Sorted, for a binary search per word.
bool NamesSerial(Words words) {
  static constexpr std::string_view kSerialWords[] = {
      "acta",       "ann",      "annals",     "arxiv",       "bull",  "bulletin",
      "colloquium", "conf",     "conference", "congress",    "dig",   "digest",
      "j",          "journal",  "lett",       "letters",     "mag",   "magazine",
      "meeting",    "preprint", "proc",       "proceedings", "q",     "quarterly",
      "rev",        "review",   "symp",       "symposium",   "trans", "transactions",
      "workshop"};
  static_assert(std::is_sorted(std::begin(kSerialWords), std::end(kSerialWords)));
  for (std::string_view w : words) {
    if (std::binary_search(std::begin(kSerialWords), std::end(kSerialWords), w)) return true;
  }
  return false;
}

// Two names of three significant words or more, 90 % of them matched.
bool PlainlySame(Words a, Words b) {
  return std::min(a.size(), b.size()) >= 3 && CompareWords(a, b, 3).set >= 0.9;
}

// The same source: every word of the shorter name stands for a word of the
// longer ("J. Magn. Magn. Mater." for "Journal of Magnetism and Magnetic
// Materials"); `close` when the longer has few words more ("Phys. Rev." and
// "Phys. Rev. B", not "Science" and "Little Science").
struct SourceMatch {
  bool same = false;
  bool close = false;
};
SourceMatch CompareSources(Words a, Words b) {
  if (a.empty() || b.empty()) return {};
  WordsSimilarity s = CompareWords(a, b, 1);
  const bool same = s.contained >= 0.99;
  return {same, same && (s.set >= 0.66 || s.same_start)};
}

// The name of the book a text cites as a whole: its title, or without one its
// source ("Labov, W., (1972) Sociolinguistic Patterns, , Oxford: Blackwell");
// none for a text with a volume, a titled text with pages (a chapter or an
// article) or a serial's name.
const Words* BookName(const TextParts& t) {
  if (!t.named || t.volume != WorkJoiner::kNone) return nullptr;
  const PartViews& r = *t.parsed;
  if (t.titled && t.page != WorkJoiner::kNone) return nullptr;
  // A text with a one-word title ("Reinforcement (1967) The neurosciences")
  // is a chapter whose title is too short to tell, not the book.
  if (!t.titled && !r.title_tokens.empty()) return nullptr;
  const Words& name = t.titled ? r.title_tokens : r.source_tokens;
  if (name.size() < kMinTitle || NamesSerial(name)) return nullptr;
  return &name;
}

// The book a chapter is cited in: a titled text's source.
const Words* ChapterBook(const TextParts& t) {
  if (!t.named || !t.titled || t.volume != WorkJoiner::kNone) return nullptr;
  const Words& book = t.parsed->source_tokens;
  if (book.size() < kMinTitle || NamesSerial(book)) return nullptr;
  return &book;
}

// A text without an author whose title was read as a corporate author
// ("Smooth pycnophylactic interpolation for geographic regions (1979) J. Am.
// Stat. Assoc., 74, pp. 519-536"): the same volume and first page, and the
// other's title of three significant words or more spelled in that name, in order.
bool TitleReadAsAuthor(const TextParts& author, const TextParts& titled) {
  const PartViews& a = *author.parsed;
  const PartViews& t = *titled.parsed;
  if (!a.corporate || author.titled || !titled.titled || t.title_tokens.size() < 3) return false;
  if (author.volume == WorkJoiner::kNone || author.volume != titled.volume ||
      author.page == WorkJoiner::kNone || author.page != titled.page) {
    return false;
  }
  std::size_t at = 0;
  for (std::string_view w : t.title_tokens) {
    at = a.surname.find(w, at);
    if (at == std::string_view::npos) return false;
    at += w.size();
  }
  return true;
}

}  // namespace

bool InBook(const TextParts& chapter, const TextParts& book) {
  const Words* in = ChapterBook(chapter);
  const Words* name = BookName(book);
  if (!in || !name || &chapter == &book) return false;
  const PartViews& c = *chapter.parsed;
  const PartViews& b = *book.parsed;
  const Authors authors = CompareSurnames(c.surname, b.surname);
  if (authors != Authors::kSame && authors != Authors::kAffix) return false;
  if (!InitialsAgree(c.initials, b.initials)) return false;
  // A book cited with a page names the chapter that begins there.
  if (book.page != WorkJoiner::kNone && chapter.page != WorkJoiner::kNone &&
      book.page != chapter.page) {
    return false;
  }
  const std::size_t shorter = std::min(in->size(), name->size());
  if (!SameTitle(CompareWords(*in, *name, 3), shorter)) return false;
  // A chapter whose own title is the book's name is the book under its title.
  return !SameTitle(CompareWords(c.title_tokens, *name, 3),
                    std::min(c.title_tokens.size(), name->size()));
}

bool TitlesAgree(const TextParts& a, const TextParts& b) {
  if (!Titled(*a.parsed) || !Titled(*b.parsed)) return true;
  WordsSimilarity s = CompareWords(a.parsed->title_tokens, b.parsed->title_tokens, 3);
  return s.set >= 0.5 || (s.contained >= 0.99 && s.in_front);
}

bool MayBeOneWork(const TextParts& a, const TextParts& b) {
  if (!a.named || !b.named) return false;
  if (TitleReadAsAuthor(a, b) || TitleReadAsAuthor(b, a)) return true;
  if (a.volume != WorkJoiner::kNone && b.volume != WorkJoiner::kNone && a.volume != b.volume) {
    return false;
  }
  if (a.doi != WorkJoiner::kNone && b.doi != WorkJoiner::kNone && a.doi != b.doi) return false;
  if (a.surname_head != b.surname_head && a.surname_tail != b.surname_tail &&
      (a.surname_head >> 24) != (b.surname_head >> 24) &&
      !((a.surname_head >> 24) == b.initial && (b.surname_head >> 24) == a.initial)) {
    return false;  // no common end (particles), another first letter (typos), not swapped
  }
  if (a.titled && b.titled) {
    // Most words in common show in the bits: fewer than half of the bits of
    // the smaller title shared, and the titles are different ones.
    const int shared = std::popcount(a.title_bits & b.title_bits);
    const int fewer = std::min(a.title_bit_count, b.title_bit_count);
    if (2 * shared < fewer) return false;
  }
  return true;
}

Judgement JudgePair(const TextParts& a, const TextParts& b) {
  Judgement no;
  if (!MayBeOneWork(a, b)) return no;
  if (TitleReadAsAuthor(a, b) || TitleReadAsAuthor(b, a)) {
    return {Verdict::kSameWork, "similar-title", false};
  }
  const PartViews& x = *a.parsed;
  const PartViews& y = *b.parsed;
  Authors authors = CompareSurnames(x.surname, y.surname);
  if (authors == Authors::kDiffer && Swapped(x, y)) authors = Authors::kSwapped;
  if (authors == Authors::kDiffer) return no;
  const bool both_pages = a.page != WorkJoiner::kNone && b.page != WorkJoiner::kNone;
  const bool pages_differ = both_pages && a.page != b.page;
  const bool same_volume = a.volume != WorkJoiner::kNone && a.volume == b.volume;
  // A surname with a typo is firm only with a volume to back it.
  const bool firm_author = authors != Authors::kSwapped && InitialsAgree(x.initials, y.initials) &&
                           (authors != Authors::kTypo || same_volume);

  if (a.titled && b.titled) {
    WordsSimilarity s = CompareWords(x.title_tokens, y.title_tokens, 3);
    const std::size_t shorter = std::min(x.title_tokens.size(), y.title_tokens.size());
    if (!SameTitle(s, shorter)) return no;
    if (!firm_author && s.set < 0.9 && !(same_volume && both_pages && !pages_differ)) return no;
    // A different first page splits a work unless the title is plainly the same.
    const bool plainly = s.set >= 0.9 && shorter >= 3;
    if (pages_differ && !plainly) return no;
    // Swapped names need the title plainly, or a short one with its first page.
    if (authors == Authors::kSwapped && !plainly && !(both_pages && s.set >= 0.9)) return no;
    // One chapter's title with other pages in another book: a reprint, kept
    // with the book it is cited in.
    if (pages_differ && a.volume == WorkJoiner::kNone && b.volume == WorkJoiner::kNone &&
        !x.source_tokens.empty() && !y.source_tokens.empty() &&
        !CompareSources(x.source_tokens, y.source_tokens).same) {
      return no;
    }
    return {Verdict::kSameWork, "similar-title", pages_differ};
  }

  // One text or both without a title: the source (or one's title standing
  // where the other has its source) and the numbers must agree.
  if (pages_differ) return no;
  // Volume and first page in common: a source half the same will do
  // ("TRAB LAB BIOL U MADR" and "TRAB LAB INVEST BIOL").
  if (same_volume && both_pages && !pages_differ && firm_author &&
      CompareWords(x.source_tokens, y.source_tokens, 1).contained >= 0.5) {
    return {Verdict::kSameWork, "similar-source", false};
  }
  SourceMatch source = CompareSources(x.source_tokens, y.source_tokens);
  if (!source.same && Titled(x) != Titled(y)) {
    const PartViews& titled = Titled(x) ? x : y;
    const PartViews& other = Titled(x) ? y : x;
    WordsSimilarity s = CompareWords(titled.title_tokens, other.source_tokens, 3);
    source.same = source.close =
        SameTitle(s, std::min(titled.title_tokens.size(), other.source_tokens.size()));
  }
  if (!source.same) return no;
  if (same_volume && both_pages) return {Verdict::kSameWork, "similar-source", false};
  // A surname with a typo ("Cramer" and a misdecoded "CramÃ©r") is firm too
  // where two texts without titles name the same book plainly.
  const bool plain_book = !Titled(x) && !Titled(y) && PlainlySame(x.source_tokens, y.source_tokens);
  // Swapped names: every word of a book's name of three words or more in the
  // other's, neither with a volume or a page (a serial's name tells no author
  // apart, a page names a chapter).
  const bool swapped_book = authors == Authors::kSwapped && !Titled(x) && !Titled(y) &&
                            a.volume == WorkJoiner::kNone && b.volume == WorkJoiner::kNone &&
                            a.page == WorkJoiner::kNone && b.page == WorkJoiner::kNone &&
                            std::min(x.source_tokens.size(), y.source_tokens.size()) >= 3 &&
                            !NamesSerial(x.source_tokens) && !NamesSerial(y.source_tokens);
  if (!firm_author && !swapped_book &&
      !(plain_book && authors != Authors::kSwapped && InitialsAgree(x.initials, y.initials))) {
    return no;
  }
  // Without a volume in common, a short form needs a source more than contained in the other.
  if (!same_volume && !source.close) return no;
  return {Verdict::kShortForm, "short-form", false};
}

namespace {

struct Pair {
  std::uint32_t a, b;
};

// The keys of one order, end to end in one buffer (a year costs a few
// allocations per order, not one per text); texts without a key have none.
struct SortKeys {
  std::string bytes;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;  // start and size in `bytes`
  std::string_view Of(std::uint32_t i) const {
    return {bytes.data() + spans[i].first, spans[i].second};
  }
};

// Eight bytes of a key from `from` on, as a number that sorts as the bytes do.
std::uint64_t Prefix(std::string_view key, std::size_t from) {
  std::uint64_t v = 0;
  for (std::size_t i = from; i < from + 8; ++i) {
    v = v << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  }
  return v;
}

// A text in one order: sixteen bytes of its key inside the entry, so that
// the sort reads the key's bytes only where these are equal.
struct SortEntry {
  std::uint64_t head, next;  // the key's bytes from the depth being sorted on
  std::uint32_t text;
  std::uint32_t size;  // the key's size
};

// Sorts entries [begin, end), whose keys agree in their first `depth` bytes,
// by the rest of their keys and then by text: sixteen bytes at a time, each
// run of keys equal so far and longer than that sorted again on the next.
void SortFrom(std::vector<SortEntry>& entries, std::size_t begin, std::size_t end,
              std::size_t depth, const SortKeys& keys) {
  for (std::size_t i = begin; i < end; ++i) {
    const std::string_view key = keys.Of(entries[i].text);
    entries[i].head = Prefix(key, depth);
    entries[i].next = Prefix(key, depth + 8);
  }
  auto longer = [depth](const SortEntry& e) { return e.size > depth + 16; };
  // Where the sixteen bytes agree, a key that ends among them is the front of
  // the other: the shorter first.
  std::sort(entries.begin() + begin, entries.begin() + end,
            [&](const SortEntry& l, const SortEntry& r) {
              if (l.head != r.head) return l.head < r.head;
              if (l.next != r.next) return l.next < r.next;
              if (longer(l) != longer(r)) return longer(r);
              return l.size != r.size ? l.size < r.size : l.text < r.text;
            });
  for (std::size_t i = begin, j; i < end; i = j) {
    for (j = i + 1; j < end && entries[j].head == entries[i].head &&
                    entries[j].next == entries[i].next && longer(entries[j]) == longer(entries[i]);
         ++j) {
    }
    if (j - i > 1 && longer(entries[i])) SortFrom(entries, i, j, depth + 16, keys);
  }
}

// One order of the texts, by a key made of their parts; ties keep the
// texts' order, so the order is the same on every run.
template <typename MakeKey>
std::vector<std::uint32_t> SortedBy(const std::vector<TextParts>& parts, SortKeys* keys,
                                    MakeKey make_key) {
  keys->bytes.clear();
  keys->spans.assign(parts.size(), {0, 0});
  std::vector<SortEntry> entries;
  entries.reserve(parts.size());
  for (std::uint32_t i = 0; i < parts.size(); ++i) {
    const std::size_t start = keys->bytes.size();
    if (make_key(parts[i], &keys->bytes)) {
      const auto size = static_cast<std::uint32_t>(keys->bytes.size() - start);
      keys->spans[i] = {static_cast<std::uint32_t>(start), size};
      entries.push_back({0, 0, i, size});
    } else {
      keys->bytes.resize(start);
    }
  }
  SortFrom(entries, 0, entries.size(), 0, *keys);
  std::vector<std::uint32_t> order;
  order.reserve(entries.size());
  for (const SortEntry& e : entries) order.push_back(e.text);
  return order;
}

// The texts with a key, grouped by the key's hash (texts of one key in their
// order; a rare collision only brings a few more pairs to be judged).
template <typename HashOf>
std::vector<std::pair<std::uint64_t, std::uint32_t>> BlocksBy(const std::vector<TextParts>& parts,
                                                              HashOf hash_of) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> blocks;
  blocks.reserve(parts.size());
  std::uint64_t h = 0;
  for (std::uint32_t i = 0; i < parts.size(); ++i) {
    if (hash_of(parts[i], &h)) blocks.emplace_back(h, i);
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

void AppendWords(Words words, std::size_t limit, std::string* key) {
  for (std::size_t i = 0; i < words.size() && i < limit; ++i) key->append(words[i]).push_back(' ');
}

Words NameWords(const PartViews& r) {
  return r.title_tokens.size() >= 2 ? r.title_tokens : r.source_tokens;
}

bool Usable(const TextParts& r) { return r.named; }

// Each chapter cited "in" a book joins the books of its author whose name it
// gives as its source. Books and chapters meet by surname and the name's
// first word; a chapter is judged against the first books of its key only.
void JoinChaptersToBooks(const std::vector<TextParts>& parts, WorkJoiner* joiner) {
  const std::hash<std::string_view> hash;
  auto key_of = [&](const TextParts& t, Words name) {
    return hash(t.parsed->surname) * 0x9E3779B97F4A7C15ull ^ hash(name.front());
  };
  std::vector<std::pair<std::uint64_t, std::uint32_t>> books;
  for (std::uint32_t i = 0; i < parts.size(); ++i) {
    if (const Words* name = BookName(parts[i])) books.emplace_back(key_of(parts[i], *name), i);
  }
  if (books.empty()) return;
  std::sort(books.begin(), books.end());
  for (std::uint32_t i = 0; i < parts.size(); ++i) {
    const Words* in = ChapterBook(parts[i]);
    if (!in) continue;
    const std::uint64_t key = key_of(parts[i], *in);
    auto at = std::lower_bound(books.begin(), books.end(), std::pair{key, 0u});
    for (std::size_t tried = 0; at != books.end() && at->first == key && tried < kSmallBlock;
         ++at, ++tried) {
      if (InBook(parts[i], parts[at->second])) joiner->JoinPartOf(i, at->second, "in-book");
    }
  }
}

}  // namespace

void JoinSimilar(const std::vector<TextParts>& parts, WorkJoiner* joiner) {
  std::vector<Pair> short_forms;
  SortKeys keys;
  auto judge = [&](std::uint32_t a, std::uint32_t b) {
    // The small records first: most pairs end there, before their groups are looked up.
    if (!MayBeOneWork(parts[a], parts[b]) || joiner->Find(a) == joiner->Find(b)) return;
    Judgement judged = JudgePair(parts[a], parts[b]);
    if (judged.verdict == Verdict::kSameWork) {
      joiner->Join(a, b, judged.rule, true, judged.pages_differ);
    } else if (judged.verdict == Verdict::kShortForm) {
      short_forms.push_back({a, b});
    }
  };
  auto compare_neighbours = [&](const std::vector<std::uint32_t>& order,
                                std::size_t window = kWindow) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (std::size_t j = i + 1; j < order.size() && j <= i + window; ++j) {
        judge(std::min(order[i], order[j]), std::max(order[i], order[j]));
      }
    }
  };
  constexpr char kSeparator = '\x1f';
  // Each with each within a block of few texts (in a larger one, each with
  // its next few); `small` marks the texts of the small blocks.
  auto compare_blocks = [&](const std::vector<std::pair<std::uint64_t, std::uint32_t>>& blocks,
                            std::vector<bool>* small) {
    for (std::size_t start = 0, end = 0; start < blocks.size(); start = end) {
      end = start + 1;
      while (end < blocks.size() && blocks[end].first == blocks[start].first) ++end;
      const bool few = end - start <= kSmallBlock;
      for (std::size_t i = start; i < end; ++i) {
        if (few && small) (*small)[blocks[i].second] = true;
        const std::size_t last = few ? end : std::min(end, i + 1 + kNarrowWindow);
        for (std::size_t j = i + 1; j < last; ++j) judge(blocks[i].second, blocks[j].second);
      }
    }
  };
  const std::hash<std::string_view> hash;
  // By surname; the orders led by the surname then serve only the surnames of many texts.
  std::vector<bool> in_small_block(parts.size(), false);
  compare_blocks(BlocksBy(parts,
                          [&](const TextParts& r, std::uint64_t* h) {
                            *h = hash(r.parsed->surname);
                            return Usable(r);
                          }),
                 &in_small_block);
  // By volume and first page: the same article under surnames written differently.
  compare_blocks(BlocksBy(parts,
                          [&](const TextParts& r, std::uint64_t* h) {
                            *h = hash(r.parsed->volume_text) * 0x9E3779B97F4A7C15ull ^
                                 hash(r.parsed->page_text);
                            return Usable(r) && r.volume != WorkJoiner::kNone &&
                                   r.page != WorkJoiner::kNone;
                          }),
                 nullptr);
  compare_neighbours(SortedBy(parts, &keys, [&](const TextParts& r, std::string* key) {
    if (!Usable(r) || r.parsed->source_tokens.empty() || in_small_block[&r - parts.data()])
      return false;
    key->append(r.parsed->surname).push_back(kSeparator);
    AppendWords(r.parsed->source_tokens, 6, key);
    return true;
  }));
  compare_neighbours(SortedBy(parts, &keys, [&](const TextParts& r, std::string* key) {
    if (!Usable(r) || in_small_block[&r - parts.data()]) return false;
    key->append(r.parsed->surname).push_back(kSeparator);
    AppendWords(NameWords(*r.parsed), 6, key);
    return true;
  }));
  compare_neighbours(
      SortedBy(
          parts, &keys,
          [&](const TextParts& r, std::string* key) {
            if (!Usable(r)) return false;
            key->append(r.parsed->surname.rbegin(), r.parsed->surname.rend()).push_back(kSeparator);
            AppendWords(NameWords(*r.parsed), 2, key);
            return true;
          }),
      kNarrowWindow);
  compare_neighbours(SortedBy(parts, &keys,
                              [&](const TextParts& r, std::string* key) {
                                if (!Usable(r) || NameWords(*r.parsed).empty()) return false;
                                AppendWords(NameWords(*r.parsed), 3, key);
                                key->push_back(kSeparator);
                                key->append(r.parsed->surname);
                                return true;
                              }),
                     kNarrowWindow);

  JoinChaptersToBooks(parts, joiner);

  // Short forms: a text joins the works it fits only when these could be one work.
  // The partners of each text without a title of its own: the works it might be.
  std::vector<std::vector<std::uint32_t>> partners(parts.size());
  for (const Pair& p : short_forms) {
    if (!Titled(*parts[p.a].parsed)) partners[p.a].push_back(p.b);
    if (!Titled(*parts[p.b].parsed)) partners[p.b].push_back(p.a);
  }
  std::vector<std::uint32_t> roots;
  for (std::uint32_t i = 0; i < parts.size(); ++i) {
    if (partners[i].empty()) continue;
    roots.clear();
    const std::uint32_t own = joiner->Find(i);
    for (std::uint32_t p : partners[i]) {
      std::uint32_t r = joiner->Find(p);
      if (r != own) roots.push_back(r);
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    bool one_work = true;
    for (std::size_t k = 0; k < roots.size() && one_work; ++k) {
      for (std::size_t l = k + 1; l < roots.size() && one_work; ++l) {
        one_work = !joiner->Refused(roots[k], roots[l]);
      }
    }
    if (!one_work) continue;
    for (std::uint32_t p : partners[i]) joiner->Join(i, p, "short-form", true);
  }
}

}  // namespace refyears::match
