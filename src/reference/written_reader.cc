// The reader walks the text once per part: the year first (it divides the
// authors and title from the source), then the author list from the front,
// then source, volume and first page after the year. No regular expressions:
// each test below is a small scan over bytes or code points.
#include "reference/written_reader.h"

#include <cstddef>
#include <vector>

#include "base/text_util.h"
#include "reference/letters.h"

namespace refyears::reference {
namespace {

constexpr int kFirstYear = 1000;
constexpr int kLastYear = 2100;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The place of `piece`, a view into `text`.
Span SpanOf(std::string_view text, std::string_view piece) {
  if (piece.empty()) return {};
  const auto begin = static_cast<uint32_t>(piece.data() - text.data());
  return {begin, static_cast<uint32_t>(begin + piece.size())};
}

// The comma-separated pieces of `s`, trimmed, into `pieces` (reused, so
// that a text costs no allocation for them).
void SplitCommas(std::string_view s, std::vector<std::string_view>* pieces) {
  pieces->clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = s.find(',', start);
    if (comma == std::string_view::npos) {
      pieces->push_back(Trim(s.substr(start)));
      return;
    }
    pieces->push_back(Trim(s.substr(start, comma - start)));
    start = comma + 1;
  }
}

// A year of four digits in [kFirstYear, kLastYear], or 0.
int YearOf(std::string_view digits) {
  if (digits.size() != 4) return 0;
  int year = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return 0;
    year = year * 10 + (c - '0');
  }
  return year >= kFirstYear && year <= kLastYear ? year : 0;
}

// "(2001)", "(2001a)", or "(2001" at the end of a cut text: the first such
// place. `*open` is the "(", `*close` the first byte after the year's ")".
int FindParenYear(std::string_view t, std::size_t* open, std::size_t* close) {
  for (std::size_t i = t.find('('); i != std::string_view::npos; i = t.find('(', i + 1)) {
    if (i + 5 > t.size()) break;
    int year = YearOf(t.substr(i + 1, 4));
    if (year == 0) continue;
    std::size_t j = i + 5;
    if (j < t.size() && t[j] >= 'a' && t[j] <= 'z') ++j;
    if (j < t.size() && t[j] != ')') continue;
    *open = i;
    *close = j < t.size() ? j + 1 : j;
    return year;
  }
  return 0;
}

// Initials as Scopus and others write them: "S.", "R.J.M.V.D.", "Z.-Q.",
// "Th.", "A. F.", and without points "JR" or "J".
bool IsWrittenInitials(std::string_view p) {
  p = Trim(p);
  if (p.empty() || p.size() > 24) return false;
  std::size_t i = 0, length = 0;
  int groups = 0;
  bool point = false;
  while (i < p.size()) {
    if (!IsUpperLetterAt(p, i, &length)) return false;
    i += length;
    int lowers = 0;
    while (i < p.size() && lowers < 2 && IsLowerLetterAt(p, i, &length)) {
      i += length;
      ++lowers;
    }
    bool has_point = i < p.size() && p[i] == '.';
    if (has_point) {
      ++i;
      point = true;
    }
    if (lowers > 0 && !has_point) return false;
    ++groups;
    while (i < p.size() && (p[i] == '-' || p[i] == ' ')) ++i;
  }
  return groups > 0 && groups <= 6 && (point || groups <= 4);
}

// Given names written out: "Ralf", "Jean-Paul", "Mary Ann".
bool IsGivenNames(std::string_view p) {
  p = Trim(p);
  if (p.empty() || p.size() > 32) return false;
  std::size_t i = 0, length = 0;
  int words = 0;
  while (i < p.size()) {
    if (!IsUpperLetterAt(p, i, &length)) return false;
    i += length;
    int lowers = 0;
    while (i < p.size() && IsLowerLetterAt(p, i, &length)) {
      i += length;
      ++lowers;
    }
    if (lowers == 0) return false;
    if (++words > 3) return false;
    if (i < p.size()) {
      if (p[i] != ' ' && p[i] != '-') return false;
      ++i;
    }
  }
  return words > 0;
}

// Whether the ASCII letters and digits of `p`, in lower case, spell `word`
// (any other ASCII byte left out). A text with other bytes spells nothing.
bool Spells(std::string_view p, std::string_view word) {
  std::size_t at = 0;
  for (char c : p) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (!IsAsciiAlnum(c)) continue;
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (at >= word.size() || word[at] != lower) return false;
    ++at;
  }
  return at == word.size();
}

// "et al." and the suffixes that follow a name ("Carr, W.J., Jr., Title"):
// pieces of the author list that name no author.
bool IsEtAl(std::string_view p) {
  if (p == "Jr." || p == "Jr" || p == "Sr." || p == "Sr") return true;
  if (p.size() < 5 || p.size() > 8 || (p[0] != 'e' && p[0] != 'E')) return false;
  return Spells(p, "etal");
}

}  // namespace

bool IsAnonymousAuthor(std::string_view author) {
  if (author.size() > 40) return false;  // longer than any of the names below
  for (std::string_view word :
       {"", "anonymous", "anon", "noauthornameavailable", "noauthorsavailable"}) {
    if (Spells(author, word)) return true;
  }
  return false;
}

namespace {

// "Marx W", "Cook G. T.", "AMBROSE SH": the surname, then initials as words.
// Splits at the first trailing initials word; false when there is none.
bool SplitNameAndInitials(std::string_view p, std::string_view* surname,
                          std::string_view* initials) {
  p = Trim(p);
  std::size_t end = p.size();
  std::size_t split = std::string_view::npos;
  while (end > 0) {
    std::size_t space = p.rfind(' ', end - 1);
    if (space == std::string_view::npos || space == 0) break;
    std::string_view word = p.substr(space + 1, end - space - 1);
    if (!word.empty() && !IsWrittenInitials(word)) break;
    split = space;
    end = space;
    while (end > 0 && p[end - 1] == ' ') --end;
  }
  if (split == std::string_view::npos || end == 0) return false;
  *surname = Trim(p.substr(0, end));
  *initials = Trim(p.substr(split + 1));
  return true;
}

// The token a volume or page begins with: letters and digits ("46", "09F513",
// "R199"); a volume also keeps its hyphens ("272-276").
std::string_view Token(std::string_view s, bool keep_hyphens) {
  std::size_t i = 0;
  while (i < s.size() && (IsAsciiAlnum(s[i]) || (keep_hyphens && s[i] == '-'))) ++i;
  std::string_view token = s.substr(0, i);
  while (!token.empty() && token.back() == '-') token.remove_suffix(1);
  return token;
}

// A page piece: "pp. 1460-1463", "p. 392", "art. no. 093902", WoS "P751",
// "PE128", "ARTN 12". The page's token, which may be empty, in `*page`.
bool PageOf(std::string_view q, std::string_view* page) {
  for (std::string_view marker : {"pp.", "p.", "pp ", "art. no.", "Art. No.", "ARTN "}) {
    if (q.starts_with(marker)) {
      *page = Token(Trim(q.substr(marker.size())), false);
      return true;
    }
  }
  if (q.size() >= 2 && q.size() <= 16 && q[0] == 'P' && q.find(' ') == std::string_view::npos) {
    std::size_t digit = (q[1] >= 'A' && q[1] <= 'Z') ? 2 : 1;
    if (digit < q.size() && IsDigit(q[digit])) {
      *page = Token(q.substr(1), false);
      return true;
    }
  }
  return false;
}

// A volume piece: "46 (6)", "272-276", "41.", WoS "V65", "Vol. 3". The
// volume's token in `*volume`.
bool VolumeOf(std::string_view q, std::string_view* volume) {
  if (q.size() > 24) return false;
  for (std::string_view marker : {"Vol.", "vol.", "Vol ", "V"}) {
    if (q.starts_with(marker) && q.size() > marker.size()) {
      std::string_view rest = Trim(q.substr(marker.size()));
      if (!rest.empty() && IsDigit(rest[0])) {
        q = rest;
        break;
      }
    }
  }
  // "IT-8", "A240", "A-240": a series letter or two before the number.
  std::size_t letters = 0;
  while (letters < q.size() && letters < 3 && q[letters] >= 'A' && q[letters] <= 'Z') ++letters;
  if (letters > 0 && letters <= 2) {
    std::size_t at = letters < q.size() && q[letters] == '-' ? letters + 1 : letters;
    if (at < q.size() && IsDigit(q[at])) q = q.substr(at);
  }
  if (q.empty() || !IsDigit(q[0])) return false;
  *volume = Token(q, true);
  return !volume->empty();
}

// A piece that reads as a title rather than a journal: three words or more,
// some in lower case, none shortened with a point but the last ("J. Appl.
// Phys." is a journal; "Numerical integration of ordinary equations" a title).
bool LooksLikeTitle(std::string_view q) {
  int words = 0;
  bool lower = false;
  std::size_t i = 0;
  while (i < q.size()) {
    while (i < q.size() && q[i] == ' ') ++i;
    std::size_t start = i;
    while (i < q.size() && q[i] != ' ') {
      lower = lower || (q[i] >= 'a' && q[i] <= 'z');
      ++i;
    }
    if (i == start) break;
    ++words;
    if (q[i - 1] == '.' && i < q.size()) return false;
  }
  return words >= 3 && lower;
}

// Whether a title holds a word: a letter or digit outside square brackets
// (Scopus's "[No title available]" is no title).
bool HasWord(std::string_view title) {
  int bracket = 0;
  for (char c : title) {
    if (c == '[') ++bracket;
    if (c == ']' && bracket > 0) --bracket;
    if (bracket == 0 && (IsAsciiAlnum(c) || static_cast<unsigned char>(c) >= 0x80)) return true;
  }
  return false;
}

// Title (where the text puts it after the year), source, volume and first
// page from the text after the year.
void ReadAfterYear(std::string_view text, std::string_view rest, PartSpans* at) {
  std::size_t notes = rest.find(". , ");  // Scopus puts notes after ". , "
  if (notes != std::string_view::npos) rest = rest.substr(0, notes);
  thread_local std::vector<std::string_view> pieces;
  SplitCommas(rest, &pieces);
  if (pieces.empty()) return;
  std::size_t j = 0;
  // "(2025) Title, Source, 50, pp. 1-9": the shape the converter writes for
  // the newer Scopus layouts, when no title stood before the year.
  std::string_view scratch;
  if (!HasWord(Parts::View(text, at->title)) && pieces.size() >= 2 && !pieces[1].empty() &&
      LooksLikeTitle(pieces[0]) && !PageOf(pieces[1], &scratch) && !VolumeOf(pieces[1], &scratch)) {
    at->title = SpanOf(text, pieces[0]);
    j = 1;
  }
  std::string_view source = pieces[j];
  while (!source.empty() && (source.back() == '.' || source.back() == ';')) {
    source.remove_suffix(1);
  }
  at->source = SpanOf(text, source);
  bool have_volume = false;
  for (++j; j < pieces.size(); ++j) {
    std::string_view q = pieces[j];
    if (q.empty()) continue;
    std::string_view token;
    if (PageOf(q, &token)) {
      at->first_page = SpanOf(text, token);
      break;
    }
    if (q.starts_with("DOI") || q.starts_with("doi")) break;
    if (!have_volume && VolumeOf(q, &token)) {
      at->volume = SpanOf(text, token);
      have_volume = true;
    }
  }
}

void AddName(std::string_view text, std::string_view surname, std::string_view initials,
             PartSpans* at) {
  at->authors.push_back({SpanOf(text, surname), SpanOf(text, initials)});
}

// The author list from the pieces before the year; returns the index of the
// first piece after it (where a title would begin).
std::size_t ReadAuthors(std::string_view text, const std::vector<std::string_view>& pieces,
                        PartSpans* at) {
  if (pieces.empty() || IsAnonymousAuthor(pieces[0])) {
    at->anonymous = true;
    if (pieces.empty()) return 0;
    AddName(text, pieces[0], {}, at);  // the placeholder, as written
    return 1;
  }
  std::size_t k = 0;
  std::string_view surname, initials;
  if (pieces[0].starts_with('*')) {
    // "*BIBL NAC", "*US EPA": Web of Science marks a collective author so.
    AddName(text, pieces[0], {}, at);
    k = 1;
  } else if (pieces.size() >= 2 &&
             (IsWrittenInitials(pieces[1]) || (pieces.size() >= 3 && IsGivenNames(pieces[1])))) {
    AddName(text, pieces[0], pieces[1], at);
    k = 2;
    while (k < pieces.size()) {  // further "Surname, I." pairs, and "et al."
      if (IsEtAl(pieces[k])) {
        AddName(text, pieces[k], {}, at);
        ++k;
      } else if (k + 1 < pieces.size() && !pieces[k].empty() && pieces[k].size() <= 40 &&
                 IsWrittenInitials(pieces[k + 1])) {
        AddName(text, pieces[k], pieces[k + 1], at);
        k += 2;
      } else {
        break;
      }
    }
  } else if (SplitNameAndInitials(pieces[0], &surname, &initials)) {
    AddName(text, surname, initials, at);
    k = 1;
    while (k + 1 < pieces.size()) {
      if (IsEtAl(pieces[k])) {
        AddName(text, pieces[k], {}, at);
      } else if (SplitNameAndInitials(pieces[k], &surname, &initials)) {
        AddName(text, surname, initials, at);
      } else {
        break;
      }
      ++k;
    }
  } else {
    AddName(text, pieces[0], {}, at);  // an organisation, or a name alone
    k = 1;
  }
  return k;
}

}  // namespace

Name ReadName(std::string_view text, Span author) {
  std::string_view written = Parts::View(text, author);
  const std::size_t comma = written.find(',');
  std::string_view surname, initials;
  if (comma != std::string_view::npos) {
    surname = Trim(written.substr(0, comma));
    initials = Trim(written.substr(comma + 1));
  } else if (written.starts_with('*') || !SplitNameAndInitials(written, &surname, &initials)) {
    surname = written;
  }
  return {SpanOf(text, surname), SpanOf(text, initials)};
}

namespace {

void Clear(PartSpans* at) {
  at->authors.clear();
  at->anonymous = false;
  at->rest = 0;
  at->year = {};
  at->year_value = 0;
  at->title = at->source = at->volume = at->first_page = at->doi = {};
}

}  // namespace

Span FindDoi(std::string_view text) {
  for (std::size_t i = text.find("10."); i != std::string_view::npos; i = text.find("10.", i + 1)) {
    if (i > 0 && (IsAsciiAlnum(text[i - 1]) || text[i - 1] == '.' || text[i - 1] == '-')) {
      continue;
    }
    std::size_t j = i + 3, digits = 0;
    while (j < text.size() && (IsDigit(text[j]) || text[j] == '.')) {
      digits += IsDigit(text[j]) ? 1 : 0;
      ++j;
    }
    if (digits < 4 || j >= text.size() || text[j] != '/') continue;
    std::size_t end = j + 1;
    while (end < text.size() && !IsSpace(text[end]) && text[end] != ',' && text[end] != ';' &&
           text[end] != ']') {
      ++end;
    }
    std::string_view doi = text.substr(i, end - i);
    if (end == text.size() && text.size() >= kMayBeCut) return {};
    int open = 0;
    for (char c : doi) open += c == '(' ? 1 : c == ')' ? -1 : 0;
    while (!doi.empty() && (doi.back() == '.' || (doi.back() == ')' && open < 0))) {
      if (doi.back() == ')') ++open;
      doi.remove_suffix(1);
    }
    if (doi.size() <= j + 1 - i) continue;  // nothing after the "/"
    return SpanOf(text, doi);
  }
  return {};
}

namespace {

// The whole reading, or (`whole` false) only the year and the author list.
void Read(std::string_view text, bool whole, PartSpans* at) {
  Clear(at);
  at->located = whole;
  std::string_view t = Trim(text);
  if (whole) {
    at->doi = FindDoi(t);
    if (!at->doi.empty()) at->doi = SpanOf(text, Parts::View(t, at->doi));
  }
  while (!t.empty() && (t.back() == ';' || IsSpace(t.back()))) t.remove_suffix(1);

  // Web of Science: the year is the piece after the author ("Marx W, 2014, ..."),
  // or the first piece when there is no author.
  std::size_t comma1 = t.find(',');
  std::string_view first = Trim(t.substr(0, comma1));
  std::string_view second;
  if (comma1 != std::string_view::npos) {
    std::size_t comma2 = t.find(',', comma1 + 1);
    second = Trim(
        t.substr(comma1 + 1, comma2 == std::string_view::npos ? t.size() : comma2 - comma1 - 1));
  }
  int bare_year = YearOf(second);
  std::string_view author = first;
  std::string_view bare_piece = second;
  if (bare_year == 0 && (bare_year = YearOf(first)) != 0) {
    author = {};
    bare_piece = first;
  }
  if (bare_year != 0) {
    at->year_value = bare_year;
    at->year = SpanOf(text, bare_piece);
    thread_local std::vector<std::string_view> before;  // reused, as `pieces` below
    before.clear();
    if (!author.empty()) before.push_back(author);
    ReadAuthors(text, before, at);
    std::size_t after = static_cast<std::size_t>(bare_piece.data() + bare_piece.size() - t.data());
    at->rest = static_cast<uint32_t>(bare_piece.data() - text.data());
    std::size_t comma = t.find(',', after);
    if (whole && comma != std::string_view::npos) ReadAfterYear(text, t.substr(comma + 1), at);
    return;
  }

  std::size_t open = 0, close = 0;
  at->year_value = FindParenYear(t, &open, &close);
  std::string_view front = at->year_value ? t.substr(0, open) : t;
  if (at->year_value) at->year = SpanOf(text, t.substr(open, close - open));
  thread_local std::vector<std::string_view> pieces;
  SplitCommas(front, &pieces);
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  std::size_t k = ReadAuthors(text, pieces, at);
  const auto front_end = static_cast<std::size_t>(front.data() + front.size() - text.data());
  at->rest = static_cast<uint32_t>(k < pieces.size() ? pieces[k].data() - text.data() : front_end);
  if (!whole) return;
  if (k < pieces.size()) {
    std::string_view title = text.substr(at->rest, front_end - at->rest);
    while (!title.empty() && (IsSpace(title.back()) || title.back() == ',')) title.remove_suffix(1);
    at->title = SpanOf(text, title);
  }
  if (at->year_value) ReadAfterYear(text, Trim(t.substr(close)), at);
}

}  // namespace

void ReadWritten(std::string_view text, PartSpans* at) { Read(text, true, at); }

void ReadAuthorList(std::string_view text, PartSpans* at) { Read(text, false, at); }

}  // namespace refyears::reference
