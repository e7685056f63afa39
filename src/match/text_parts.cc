/*
 * Copies a parsed reference's characters into blocks, then lays views over them, and derives the
 * small numbers by which pairs are first told apart. The filled record points only into the store,
 * so it outlives the parsed input but must not be read after Clear.
 */
#include "match/text_parts.h"

#include <cstring>

namespace refyears::match {

// "behavior" sets bit (98 * 31 + 101) % 64 = 3. Other letter pairs can land on the same bit, so
// equal bits do not prove equal words.
std::uint64_t TitleBits(Words words) {
  std::uint64_t bits = 0;
  for (std::string_view w : words) {
    const unsigned first = static_cast<unsigned char>(w[0]);
    const unsigned second = w.size() > 1 ? static_cast<unsigned char>(w[1]) : 0u;
    bits |= std::uint64_t{1} << ((first * 31 + second) % 64);
  }
  return bits;
}

std::string_view PartsStore::Copy(std::string_view s) {
  if (s.empty()) return {};
  char* at = bytes_.Take(s.size());
  std::memcpy(at, s.data(), s.size());
  return {at, s.size()};
}

Words PartsStore::CopyWords(const std::vector<std::string>& words) {
  if (words.empty()) return {};
  std::string_view* at = words_.Take(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) at[i] = Copy(words[i]);
  return {at, words.size()};
}

void PartsStore::Add(const ParsedReference& r, TextParts* t) {
  // A block kept by Clear still holds old records, so every field is set here.
  PartViews& v = *views_.Take(1);
  v.year = r.year;
  v.corporate = r.corporate;
  v.surname = Copy(r.surname);
  v.initials = Copy(r.initials);
  v.volume_text = Copy(r.volume);
  v.page_text = Copy(r.first_page);
  v.doi_text = Copy(r.doi);
  v.title_tokens = CopyWords(r.title_tokens);
  v.source_tokens = CopyWords(r.source_tokens);
  t->parsed = &v;
  t->title_bits = TitleBits(v.title_tokens);
  t->titled = v.title_tokens.size() >= 2;
  t->named = !r.anonymous && !r.surname.empty();
  const std::string_view s = v.surname;
  t->surname_head = t->surname_tail = 0;
  t->initial = v.initials.empty() ? 0 : static_cast<std::uint8_t>(v.initials[0]);
  // "kim" gives the head k, i, m and the tail m, i, k, with the unused high byte zero.
  for (std::size_t i = 0; i < 4 && i < s.size(); ++i) {
    t->surname_head = t->surname_head << 8 | static_cast<unsigned char>(s[i]);
    t->surname_tail = t->surname_tail << 8 | static_cast<unsigned char>(s[s.size() - 1 - i]);
  }
}

// For 10000 texts, at most 640000 / 65536 + 1 = 10 byte blocks stay.
void PartsStore::Clear(std::size_t keep_texts) {
  // About 64 bytes and 16 words a text.
  bytes_.Clear(keep_texts * 64 / Blocks<char>::kBlock + 1);
  words_.Clear(keep_texts * 16 / Blocks<std::string_view>::kBlock + 1);
  views_.Clear(keep_texts / Blocks<PartViews>::kBlock + 1);
}

}  // namespace refyears::match
