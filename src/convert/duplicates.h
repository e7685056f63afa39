// Papers that come twice across the inputs, and which copy of one is kept.
// Two records are one paper when
//  - they carry the same id (Scopus EID, WoS accession number, OpenAlex id);
//  - their ids do not tell them apart (a Scopus record against a WoS record,
//    or a record without id) and they have the same DOI and agreeing titles,
//    or the same title and year and no DOIs that differ;
//  - one is the Article in Press record of the other: ids of one kind that
//    differ, the same DOI, agreeing titles;
//  - neither has a title, an id or a DOI, they agree in authors, year,
//    source, volume and pages, and they come from different inputs: the k-th
//    such record of an input is a copy of the k-th of an earlier input (within
//    one export they may well be different works that the source knows little
//    of).
// Records whose ids of one kind differ are otherwise different papers, even
// with the same DOI: the chapters of a book carry the book's.
// Of two copies the fuller is kept: the final version before the one in
// press, then the one with more references, then the one given first.
// Only 64-bit hashes of the keys are kept, and per paper its place in the
// output.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/paper.h"

namespace refyears::convert {

enum class IdKind : uint8_t { kNone = 0, kScopus = 1, kWos = 2, kOpenAlex = 4, kOther = 8 };

// The hashed keys of one paper. Made on any thread, so that the thread that
// keeps the order only looks them up.
struct DuplicateKeys {
  uint64_t id = 0;
  uint64_t doi = 0;
  uint64_t title = 0;       // folded title, without a trailing "[translated title]"
  uint64_t title_year = 0;  // and the year
  uint64_t fields = 0;      // authors, year, source, volume, pages: for untitled records
  IdKind id_kind = IdKind::kNone;
  bool has_doi = false;
  bool has_title = false;
  bool has_fields = false;  // no title, id or DOI: compared by `fields`
  bool in_press = false;
};

DuplicateKeys KeysOf(const Paper& paper);

// Where one copy of a paper came from and what it holds.
struct PaperCopy {
  int input = 0;  // index of the input
  int line = 0;
  uint64_t output_begin = 0;  // its record in the output
  uint64_t output_end = 0;
  long references = 0;
  long without_year = 0;
};

enum class SameBecause { kId, kDoiAndTitle, kTitleAndYear, kInPressCopy, kFields };

// What becomes of a paper offered to the filter.
struct Verdict {
  enum Kind { kNew, kDropped, kReplaces } kind = kNew;
  SameBecause because = SameBecause::kId;
  // kDropped: the copy kept instead; kReplaces: the earlier copy that gives
  // way to this one.
  PaperCopy other;
  bool other_in_press = false;
};

class DuplicateFilter {
 public:
  // Decides on `copy`; a new paper and one that replaces an earlier copy are
  // remembered with `copy` as their record.
  Verdict Offer(const DuplicateKeys& keys, const PaperCopy& copy);
  // True when the paper was given before (whichever copy is kept).
  bool SeenBefore(const Paper& paper) { return Offer(KeysOf(paper), {}).kind != Verdict::kNew; }

 private:
  struct Kept {
    PaperCopy copy;
    uint64_t doi = 0;
    uint64_t title = 0;
    uint8_t id_kinds = 0;  // the kinds of id its copies carry
    bool has_doi = false;
    bool has_title = false;
    bool in_press = false;
    // Makes `copy`, with `keys`, the copy kept (its id kinds add up).
    void Take(const DuplicateKeys& keys, const PaperCopy& taken) {
      copy = taken;
      doi = keys.doi;
      title = keys.title;
      has_doi = keys.has_doi;
      has_title = keys.has_title;
      in_press = keys.in_press;
    }
  };
  // The kept paper that `keys` is a copy of, with the reason; -1 for none.
  int Find(const DuplicateKeys& keys, int input, SameBecause& because) const;
  // Points every key of `keys` at paper `at`.
  void Index(const DuplicateKeys& keys, int input, uint32_t at);

  std::vector<Kept> kept_;
  std::unordered_map<uint64_t, uint32_t> ids_;
  std::unordered_multimap<uint64_t, uint32_t> dois_;
  std::unordered_multimap<uint64_t, uint32_t> titles_;  // title and year
  // Untitled records by `fields`: per input, the kept paper of each in order.
  struct FieldsGroup {
    int input;
    std::vector<uint32_t> at;
  };
  std::unordered_map<uint64_t, std::vector<FieldsGroup>> fields_;
  int FindByFields(const DuplicateKeys& keys, int input) const;
};

// The log line of a verdict other than kNew, for the row of the copy that is
// dropped: which copy was kept and why. `inputs` names the inputs by index.
std::string DuplicateNote(const Verdict& verdict, const PaperCopy& copy, bool in_press,
                          const std::vector<std::string>& inputs);

}  // namespace refyears::convert
