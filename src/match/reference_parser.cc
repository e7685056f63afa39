// The matcher's reading of a text: the library's reader says where each
// part stands (reference/written_reader.h); here the parts are folded, and a
// title's and a source's significant words taken, as the matcher compares
// them.
#include "match/reference_parser.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "match/fold.h"
#include "reference/written_reader.h"

namespace refyears::match {
namespace {

constexpr std::size_t kTitleWords = 4;
constexpr std::size_t kTitleTokens = 12;
constexpr std::size_t kSourceTokens = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `*field` := the folded form of `s`, in the field's own buffer.
void SetFolded(std::string* field, std::string_view s) {
  field->clear();
  AppendFolded(s, field);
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
    if (s == w) return true;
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

// ASCII letters in lower case.
void SetLower(std::string* field, std::string_view s) {
  field->assign(s);
  for (char& c : *field) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

// "98-C" and "98C" are one volume ("272-276" keeps its hyphen).
void SetVolume(std::string* volume, std::string_view token) {
  SetLower(volume, token);
  for (std::size_t i = 0; i + 1 < volume->size(); ++i) {
    if ((*volume)[i] == '-' && !IsDigit((*volume)[i + 1])) volume->erase(i, 1);
  }
}

// "L1" and "e128" are pages 1 and 128: the letters before the first digit go.
void SetPage(std::string* page, std::string_view token) {
  SetLower(page, token);
  std::size_t digit = page->find_first_of("0123456789");
  if (digit != std::string::npos && digit <= 2) page->erase(0, digit);
}

}  // namespace

std::string FindDoi(std::string_view text) {
  std::string doi;
  SetLower(&doi, reference::Parts::View(text, reference::FindDoi(text)));
  return doi;
}

void ParseReferenceInto(std::string_view text, ParsedReference* reference) {
  ParsedReference& out = *reference;
  thread_local reference::PartSpans at;  // reused: no allocation per text
  reference::ReadWritten(text, &at);
  auto part = [&](reference::Span span) { return reference::Parts::View(text, span); };
  out.surname.clear();
  out.initials.clear();
  out.anonymous = at.anonymous || at.authors.empty();
  out.corporate = false;
  if (!out.anonymous) {
    const reference::Name& first = at.authors.front();
    SetFolded(&out.surname, part(first.surname));
    SetFolded(&out.initials, part(first.initials));
    out.corporate = first.initials.empty();
    if (out.surname.empty()) out.anonymous = true;
  }
  out.year = at.year_value;
  out.title_words.clear();
  out.title_tokens.clear();
  if (!at.title.empty()) TitleWords(part(at.title), &out);
  out.source.clear();
  out.source_tokens.clear();
  if (!at.source.empty()) {
    SetFolded(&out.source, part(at.source));
    SignificantWords(part(at.source), kSourceTokens, true, &out.source_tokens);
  }
  SetVolume(&out.volume, part(at.volume));
  SetPage(&out.first_page, part(at.first_page));
  SetLower(&out.doi, part(at.doi));
}

ParsedReference ParseReference(std::string_view text) {
  ParsedReference out;
  ParseReferenceInto(text, &out);
  return out;
}

}  // namespace refyears::match
