/*
 * Builds the table of cited works and answers lookups in it. Add turns a paper into a finished
 * reference, stores it in one vector and files its index under the OpenAlex number, the DOI or
 * both. FindOpenAlex and FindDoi lead back to that entry, after OpenAlexWorkNumber and DoiKey have
 * brought the various spellings to one form. WorkNumberIndex is an open-addressing hash table in
 * which the number 0 marks an empty slot, so 0 also serves as "no number" throughout.
 */
#include "convert/cited_works.h"

#include "base/text_util.h"
#include "convert/paper_references.h"
#include "reference/structured.h"
#include "reference/year_rule.h"

namespace refyears::convert {

uint64_t OpenAlexWorkNumber(std::string_view id) {
  id = Trim(id);
  for (std::string_view prefix : {"https://openalex.org/", "http://openalex.org/"}) {
    if (StartsWithNoCase(id, prefix)) {
      id.remove_prefix(prefix.size());
      break;
    }
  }
  if (StartsWithNoCase(id, "works/")) id.remove_prefix(6);
  // At most 20 characters means at most 19 digits after the W, and 9999999999999999999 still fits
  // in 64 bits, so the sum below cannot overflow.
  if (id.size() < 2 || id.size() > 20 || (id[0] != 'W' && id[0] != 'w')) return 0;
  uint64_t number = 0;
  for (char c : id.substr(1)) {
    if (!IsAsciiDigit(c)) return 0;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  return number;
}

std::string DoiKey(std::string_view doi) {
  doi = Trim(doi);
  for (std::string_view prefix : {"https://doi.org/", "http://doi.org/", "https://dx.doi.org/",
                                  "http://dx.doi.org/", "doi:"}) {
    if (StartsWithNoCase(doi, prefix)) {
      doi.remove_prefix(prefix.size());
      break;
    }
  }
  // Trimmed again for forms like "doi: 10.1/X", where a blank follows the prefix.
  std::string key(Trim(doi));
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

reference::Parts ReferenceToWork(const Paper& paper) {
  reference::WorkFields fields;
  fields.authors = paper.authors;
  fields.year = reference::BareYear(paper.year);
  fields.title = paper.title;
  fields.source = paper.source_title;
  fields.volume = paper.volume;
  fields.first_page = paper.start_page;
  fields.last_page = paper.end_page;
  fields.doi = paper.doi;
  return reference::StructuredParts(fields);
}

// With an OpenAlex number, the number alone decides whether the work is new; without one, the DOI
// does. A work with neither could not be looked up and is not stored.
void CitedWorks::Add(const Paper& paper, uint64_t openalex_number) {
  std::string doi = paper.doi.empty() ? std::string() : DoiKey(paper.doi);
  if (openalex_number != 0 && by_openalex_.Find(openalex_number) >= 0) return;
  if (openalex_number == 0 && (doi.empty() || by_doi_.count(doi) != 0)) return;
  // Finished once here: each citation of the work then copies the text.
  std::vector<std::string> changes;
  CitedReference work = Finish(ReferenceToWork(paper), changes);
  uint32_t index = static_cast<uint32_t>(works_.size());
  works_.push_back(std::move(work));
  if (openalex_number != 0) by_openalex_.Insert(openalex_number, index);
  // emplace() keeps an existing key, so when two numbered works share a DOI, FindDoi gives the
  // first.
  if (!doi.empty()) by_doi_.emplace(doi, index);
}

const CitedReference* CitedWorks::FindOpenAlex(uint64_t number) const {
  int64_t found = by_openalex_.Find(number);
  // Points into the vector, so a later Add may invalidate it; load all works before keeping such
  // pointers.
  return found < 0 ? nullptr : &works_[static_cast<size_t>(found)];
}

size_t WorkNumberIndex::Slot(uint64_t number) const {
  // Fibonacci hashing spreads the close numbers of one batch of works.
  return static_cast<size_t>((number * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1);
}

bool WorkNumberIndex::Insert(uint64_t number, uint32_t index) {
  // Keeps the table at most half full, so a probe always meets an empty slot and ends. With 1024
  // slots, 512 numbers fit, and the next Insert doubles the table first.
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<Entry> old = std::move(slots_);
    slots_.assign(old.size() * 2, Entry{});
    used_ = 0;
    // The mask has changed, so each number needs a new slot; used_ is counted up again by these
    // inserts.
    for (const Entry& entry : old) {
      if (entry.number != 0) Insert(entry.number, entry.index);
    }
  }
  for (size_t slot = Slot(number);; slot = (slot + 1) & (slots_.size() - 1)) {
    if (slots_[slot].number == number) return false;
    if (slots_[slot].number == 0) {
      slots_[slot] = {number, index};
      ++used_;
      return true;
    }
  }
}

int64_t WorkNumberIndex::Find(uint64_t number) const {
  // Without this, 0 would match the first empty slot and be reported as found at index 0.
  if (number == 0) return -1;
  for (size_t slot = Slot(number);; slot = (slot + 1) & (slots_.size() - 1)) {
    if (slots_[slot].number == number) return slots_[slot].index;
    if (slots_[slot].number == 0) return -1;
  }
}

const CitedReference* CitedWorks::FindDoi(std::string_view doi) const {
  auto found = by_doi_.find(DoiKey(doi));
  return found == by_doi_.end() ? nullptr : &works_[found->second];
}

}  // namespace refyears::convert
