// The parser walks the text once per part: the year first (it divides the
// authors and title from the source), then the author list from the front,
// then source, volume and first page after the year. No regular expressions:
// each test below is a small scan over bytes or code points.
#include "match/reference_parser.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "match/fold.h"

namespace refyears::match {
namespace {

// A text this long may have been cut by the 254-character field it is stored in.
constexpr std::size_t kMaybeCut = 240;
constexpr int kFirstYear = 1000;
constexpr int kLastYear = 2100;
constexpr std::size_t kTitleWords = 4;
constexpr std::size_t kTitleTokens = 12;
constexpr std::size_t kSourceTokens = 8;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// `*field` := the folded form of `s`, in the field's own buffer.
void SetFolded(std::string* field, std::string_view s) {
  field->clear();
  AppendFolded(s, field);
}

// The comma-separated pieces of `s`, trimmed, into `pieces` (reused, so
// that a text costs no allocation for them).
void SplitCommas(std::string_view s, std::vector<std::string_view>* pieces) {
  pieces->clear();
  for (std::size_t start = 0;;) {
    const std::size_t comma = s.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? s.size() : comma;
    pieces->push_back(Trim(s.substr(start, end - start)));
    if (comma == std::string_view::npos) return;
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
bool IsInitials(std::string_view p) {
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

// "et al." and the suffixes that follow a name ("Carr, W.J., Jr., Title"):
// pieces of the author list that name no author.
bool IsEtAl(std::string_view p) {
  if (p == "Jr." || p == "Jr" || p == "Sr." || p == "Sr") return true;
  if (p.size() < 5 || p.size() > 8 || (p[0] != 'e' && p[0] != 'E')) return false;
  thread_local std::string f;
  SetFolded(&f, p);
  return f == "etal";
}

bool IsAnonymous(std::string_view author) {
  if (author.size() > 40) return false;  // longer than any of the names below
  thread_local std::string f;
  SetFolded(&f, author);
  return f.empty() || f == "anonymous" || f == "anon" || f == "noauthornameavailable" ||
         f == "noauthorsavailable";
}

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
    if (!word.empty() && !IsInitials(word)) break;
    split = space;
    end = space;
    while (end > 0 && p[end - 1] == ' ') --end;
  }
  if (split == std::string_view::npos || end == 0) return false;
  *surname = Trim(p.substr(0, end));
  *initials = Trim(p.substr(split + 1));
  return true;
}

// Words that carry no meaning of their own at the start of a title.
bool IsStopWord(std::string_view w) {
  static constexpr std::array<std::string_view, 44> kWords = {
      "a",   "an",   "the", "of",  "in",  "on",  "for",  "and", "to",  "with", "by",
      "at",  "from", "as",  "is",  "are", "its", "into", "via", "or",  "be",   "we",
      "do",  "not",  "vs",  "de",  "la",  "le",  "les",  "et",  "des", "du",   "der",
      "die", "das",  "und", "von", "im",  "el",  "los",  "las", "en",  "y",    "del"};
  // The letters they begin with, as bits: most words stop at the length or
  // the first letter.
  static constexpr std::uint32_t kFirstLetters = [] {
    std::uint32_t bits = 0;
    for (std::string_view s : kWords) bits |= std::uint32_t{1} << (s[0] - 'a');
    return bits;
  }();
  if (w.empty() || w.size() > 4) return false;  // longer than any of them
  if (w[0] < 'a' || w[0] > 'z' || !(kFirstLetters >> (w[0] - 'a') & 1)) return false;
  for (std::string_view s : kWords) {
    if (s.size() == w.size() && s[0] == w[0] && s == w) return true;
  }
  return false;
}

// U+2010 .. U+203F, the general punctuation (dashes, quotes, the apostrophe
// "’"), which divides words as ASCII punctuation does.
bool IsPunctuationAt(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
         static_cast<unsigned char>(s[i + 1]) == 0x80 &&
         static_cast<unsigned char>(s[i + 2]) >= 0x90;
}

// What a byte is to the word scan: an ASCII letter or digit (as its lower
// case), a byte of a character beyond ASCII (kBeyondAscii), or 0 for the
// ASCII bytes that divide words.
constexpr unsigned char kBeyondAscii = 0xFF;
constexpr std::array<unsigned char, 256> kWordByte = [] {
  std::array<unsigned char, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c + 32);
  for (int c = 0x80; c < 256; ++c) table[c] = kBeyondAscii;
  return table;
}();

// The significant words of a title, at most `limit`; text in square
// brackets (Scopus's "[No title available]") is no title. A source keeps its
// one-letter words ("Phys. Rev. B").
void SignificantWords(std::string_view title, std::size_t limit, bool keep_letters,
                      std::vector<std::string>* words) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  const std::size_t size = title.size();
  std::size_t kept = 0;
  std::size_t i = 0;
  int bracket = 0;
  while (i < size && kept < limit) {
    const unsigned char c = bytes[i];
    if (c == '[') ++bracket;
    if (c == ']' && bracket > 0) --bracket;
    if (bracket > 0 || kWordByte[c] == 0) {
      ++i;
      continue;
    }
    if (IsPunctuationAt(title, i)) {
      i += 3;
      continue;
    }
    std::size_t start = i;
    bool ascii = true;
    for (; i < size; ++i) {
      const unsigned char k = kWordByte[bytes[i]];
      if (k == 0) break;
      if (k == kBeyondAscii) {
        if (IsPunctuationAt(title, i)) break;
        ascii = false;
      }
    }
    if (kept == words->size()) {
      // Room for every word at once: a large year's texts are parsed into
      // fresh records, where growing word by word costs an allocation a word.
      if (words->capacity() < limit) words->reserve(limit);
      words->emplace_back();
    }
    std::string& word = (*words)[kept];
    const std::string_view raw = title.substr(start, i - start);
    if (ascii) {  // letters and digits only: folding is lower case
      word.resize(raw.size());
      for (std::size_t k = 0; k < raw.size(); ++k) {
        word[k] = static_cast<char>(kWordByte[static_cast<unsigned char>(raw[k])]);
      }
    } else {
      SetFolded(&word, raw);
    }
    // One letter alone is an article, an initial or the "s" of a possessive.
    bool letter = word.size() == 1 && !IsDigit(word[0]);
    bool possessive =
        word == "s" && start > 0 &&
        (title[start - 1] == '\'' || (start >= 3 && title.substr(start - 3, 3) == "\xE2\x80\x99"));
    if (!word.empty() && (keep_letters || !letter) && !possessive && !IsStopWord(word)) ++kept;
  }
  words->resize(kept);
}

void TitleWords(std::string_view title, ParsedReference* out) {
  SignificantWords(title, kTitleTokens, false, &out->title_tokens);
  const std::size_t n = std::min(kTitleWords, out->title_tokens.size());
  out->title_words.resize(n);
  for (std::size_t i = 0; i < n; ++i) out->title_words[i] = out->title_tokens[i];
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // The first byte in place: most pieces differ there.
  return s.size() >= prefix.size() && (prefix.empty() || s[0] == prefix[0]) &&
         s.substr(0, prefix.size()) == prefix;
}

// The token a volume or page begins with: letters and digits ("46", "09F513",
// "R199"); a volume also keeps its hyphens ("272-276").
void SetToken(std::string* field, std::string_view s, bool keep_hyphens) {
  std::size_t i = 0;
  while (i < s.size() && (IsAsciiAlnum(s[i]) || (keep_hyphens && s[i] == '-'))) ++i;
  std::string_view token = s.substr(0, i);
  while (!token.empty() && token.back() == '-') token.remove_suffix(1);
  field->assign(token);
  for (char& c : *field) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

// "L1" and "e128" are pages 1 and 128: the letters before the first digit go.
bool SetPage(std::string* page, std::string_view s) {
  SetToken(page, s, false);
  std::size_t digit = page->find_first_of("0123456789");
  if (digit != std::string::npos && digit <= 2) page->erase(0, digit);
  return true;
}

// A page piece: "pp. 1460-1463", "p. 392", "art. no. 093902", WoS "P751", "PE128", "ARTN 12".
bool PageOf(std::string_view q, std::string* page) {
  for (std::string_view marker : {"pp.", "p.", "pp ", "art. no.", "Art. No.", "ARTN "}) {
    if (StartsWith(q, marker)) {
      return SetPage(page, Trim(q.substr(marker.size())));
    }
  }
  if (q.size() >= 2 && q.size() <= 16 && q[0] == 'P' && q.find(' ') == std::string_view::npos) {
    std::size_t digit = (q[1] >= 'A' && q[1] <= 'Z') ? 2 : 1;
    if (digit < q.size() && IsDigit(q[digit])) {
      return SetPage(page, q.substr(1));
    }
  }
  return false;
}

// A volume piece: "46 (6)", "272-276", "41.", WoS "V65", "Vol. 3".
bool VolumeOf(std::string_view q, std::string* volume) {
  if (q.size() > 24) return false;
  for (std::string_view marker : {"Vol.", "vol.", "Vol ", "V"}) {
    if (StartsWith(q, marker) && q.size() > marker.size()) {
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
  SetToken(volume, q, true);
  // "98-C" and "98C" are one volume ("272-276" keeps its hyphen).
  for (std::size_t i = 0; i + 1 < volume->size(); ++i) {
    if ((*volume)[i] == '-' && !IsDigit((*volume)[i + 1])) volume->erase(i, 1);
  }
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

// Title (where the text puts it after the year), source, volume and first
// page from the text after the year.
void ParseAfterYear(std::string_view rest, ParsedReference* out) {
  std::size_t notes = rest.find(". , ");  // Scopus puts notes after ". , "
  if (notes != std::string_view::npos) rest = rest.substr(0, notes);
  thread_local std::vector<std::string_view> pieces;
  SplitCommas(rest, &pieces);
  if (pieces.empty()) return;
  std::size_t j = 0;
  // "(2025) Title, Source, 50, pp. 1-9": the shape the converter writes for
  // the newer Scopus layouts, when no title stood before the year.
  thread_local std::string scratch;
  if (out->title_words.empty() && pieces.size() >= 2 && !pieces[1].empty() &&
      LooksLikeTitle(pieces[0]) && !PageOf(pieces[1], &scratch) && !VolumeOf(pieces[1], &scratch)) {
    TitleWords(pieces[0], out);
    j = 1;
  }
  std::string_view source = pieces[j];
  while (!source.empty() && (source.back() == '.' || source.back() == ';')) {
    source.remove_suffix(1);
  }
  SetFolded(&out->source, source);
  SignificantWords(source, kSourceTokens, true, &out->source_tokens);
  for (++j; j < pieces.size(); ++j) {
    std::string_view q = pieces[j];
    if (q.empty()) continue;
    if (PageOf(q, &out->first_page)) break;
    if (StartsWith(q, "DOI") || StartsWith(q, "doi")) break;
    if (out->volume.empty()) VolumeOf(q, &out->volume);
  }
}

// The first author from the text before the year; returns the index of the
// first piece after the author list (where a title would begin).
std::size_t ParseAuthors(const std::vector<std::string_view>& pieces, ParsedReference* out) {
  if (pieces.empty() || IsAnonymous(pieces[0])) {
    out->anonymous = true;
    return pieces.empty() ? 0 : 1;
  }
  std::size_t k = 0;
  std::string_view surname, initials;
  if (pieces.size() >= 2 &&
      (IsInitials(pieces[1]) || (pieces.size() >= 3 && IsGivenNames(pieces[1])))) {
    SetFolded(&out->surname, pieces[0]);
    SetFolded(&out->initials, pieces[1]);
    k = 2;
    while (k < pieces.size()) {  // further "Surname, I." pairs, and "et al."
      if (IsEtAl(pieces[k])) {
        ++k;
      } else if (k + 1 < pieces.size() && !pieces[k].empty() && pieces[k].size() <= 40 &&
                 IsInitials(pieces[k + 1])) {
        k += 2;
      } else {
        break;
      }
    }
  } else if (SplitNameAndInitials(pieces[0], &surname, &initials)) {
    SetFolded(&out->surname, surname);
    SetFolded(&out->initials, initials);
    k = 1;
    while (k + 1 < pieces.size() &&
           (IsEtAl(pieces[k]) || SplitNameAndInitials(pieces[k], &surname, &initials))) {
      ++k;
    }
  } else {
    SetFolded(&out->surname, pieces[0]);
    out->corporate = true;
    k = 1;
  }
  if (out->surname.empty()) out->anonymous = true;
  return k;
}

}  // namespace

namespace {

void FindDoiInto(std::string_view text, std::string* out) {
  out->clear();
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
    if (end == text.size() && text.size() >= kMaybeCut) return;
    int open = 0;
    for (char c : doi) open += c == '(' ? 1 : c == ')' ? -1 : 0;
    while (!doi.empty() && (doi.back() == '.' || (doi.back() == ')' && open < 0))) {
      if (doi.back() == ')') ++open;
      doi.remove_suffix(1);
    }
    if (doi.size() <= j + 1 - i) continue;  // nothing after the "/"
    out->assign(doi);
    for (char& c : *out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return;
  }
}

}  // namespace

std::string FindDoi(std::string_view text) {
  std::string doi;
  FindDoiInto(text, &doi);
  return doi;
}

void ParseReferenceInto(std::string_view text, ParsedReference* reference) {
  ParsedReference& out = *reference;
  out.surname.clear();
  out.initials.clear();
  out.anonymous = out.corporate = false;
  out.year = 0;
  out.title_words.clear();
  out.title_tokens.clear();
  out.source.clear();
  out.source_tokens.clear();
  out.volume.clear();
  out.first_page.clear();
  std::string_view t = Trim(text);
  FindDoiInto(t, &out.doi);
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
    out.year = bare_year;
    thread_local std::vector<std::string_view> before;  // reused, as `pieces` below
    before.clear();
    if (!author.empty()) before.push_back(author);
    ParseAuthors(before, &out);
    std::size_t after = static_cast<std::size_t>(bare_piece.data() + bare_piece.size() - t.data());
    std::size_t comma = t.find(',', after);
    if (comma != std::string_view::npos) ParseAfterYear(t.substr(comma + 1), &out);
    return;
  }

  std::size_t open = 0, close = 0;
  out.year = FindParenYear(t, &open, &close);
  std::string_view front = out.year ? t.substr(0, open) : t;
  thread_local std::vector<std::string_view> pieces;
  SplitCommas(front, &pieces);
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  std::size_t k = ParseAuthors(pieces, &out);
  if (k < pieces.size()) {
    std::size_t from = static_cast<std::size_t>(pieces[k].data() - t.data());
    TitleWords(front.substr(from), &out);
  }
  if (out.year) ParseAfterYear(Trim(t.substr(close)), &out);
}

ParsedReference ParseReference(std::string_view text) {
  ParsedReference out;
  ParseReferenceInto(text, &out);
  return out;
}

}  // namespace refyears::match
