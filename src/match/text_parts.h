// The parts of one cited year's texts as the variant rules compare them,
// packed: each text's folded parts and words are copied out of its
// ParsedReference into blocks that hold a year's texts end to end, and the
// text keeps views into them beside a few small numbers. A year's parts so
// lie close in memory, and a text costs no allocation of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "match/reference_parser.h"

namespace refyears::match {

// Folded words, as views into a year's packed parts.
using Words = std::span<const std::string_view>;

// One text's parts, folded, as views into the year's store (as in
// ParsedReference).
struct PartViews {
  int year = 0;
  bool corporate = false;  // an author without initials (as in ParsedReference)
  std::string_view surname, initials, volume_text, page_text, doi_text;
  Words title_tokens;   // the title's significant words, up to 12
  Words source_tokens;  // the source's words but stop words
};

// One text as the pairs are judged: its volume, first page and DOI as small
// numbers and a few bits, in a small record of its own, so that most pairs
// are told apart without reaching the parts themselves.
struct TextParts {
  static constexpr std::int32_t kNone = -1;  // no volume, page or DOI (as WorkJoiner::kNone)
  const PartViews* parsed = nullptr;
  std::int32_t volume = kNone;
  std::int32_t page = kNone;
  std::int32_t doi = kNone;
  // One bit per title word, by its first two letters: titles that share few
  // bits share few words, and are told apart without comparing the words.
  std::uint64_t title_bits = 0;
  bool titled = false;  // two significant title words or more
  bool named = false;   // a first author with a surname
  // The surname's first and last four bytes (zero-padded), and its first
  // byte: two surnames that share neither end nor first letter differ.
  std::uint32_t surname_head = 0, surname_tail = 0;
  std::uint8_t initial = 0;  // the first initial, 0 without one
};

// The title bits of `words`.
std::uint64_t TitleBits(Words words);

// Memory handed out in pieces that never move, from blocks kept from year
// to year.
template <typename T>
class Blocks {
 public:
  static constexpr std::size_t kBlock = 65536 / sizeof(T);
  // Room for `n` values, valid until Clear.
  T* Take(std::size_t n) {
    if (n > kBlock) return oversized_.emplace_back(std::make_unique_for_overwrite<T[]>(n)).get();
    if (in_use_ == 0 || used_ + n > kBlock) {
      if (in_use_ == blocks_.size()) {
        blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
      }
      ++in_use_;
      used_ = 0;
    }
    T* at = blocks_[in_use_ - 1].get() + used_;
    used_ += n;
    return at;
  }
  // Everything handed out is given back; at most `keep` blocks stay.
  void Clear(std::size_t keep) {
    oversized_.clear();
    if (blocks_.size() > keep) blocks_.resize(keep);
    in_use_ = used_ = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::vector<std::unique_ptr<T[]>> oversized_;
  std::size_t in_use_ = 0;  // blocks handed out from, the last one in part
  std::size_t used_ = 0;    // values handed out from the last of them
};

// The packed parts of one year's texts.
class PartsStore {
 public:
  // Copies the parts of `r` into the store and points `*t` at them.
  void Add(const ParsedReference& r, TextParts* t);
  // Forgets the year; the buffers of about `keep_texts` texts stay for the next.
  void Clear(std::size_t keep_texts);

 private:
  std::string_view Copy(std::string_view s);
  Words CopyWords(const std::vector<std::string>& words);
  Blocks<char> bytes_;
  Blocks<std::string_view> words_;
  Blocks<PartViews> views_;
};

}  // namespace refyears::match
