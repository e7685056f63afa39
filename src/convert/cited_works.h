// The records of cited works, given beside the citing works (OpenAlex
// references are IDs only; Crossref references may be a bare DOI): for each
// work its year and the text that a reference to it is written as. Found by
// OpenAlex ID in any of its forms or by DOI. Only this table is held in
// memory, never the records themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "convert/paper.h"
#include "reference/parts.h"

namespace refyears::convert {

// The number of an OpenAlex work ID: "https://openalex.org/W2741809807",
// "https://openalex.org/works/W2741809807", "W2741809807" and "w2741809807"
// all give 2741809807; 0 for anything else.
uint64_t OpenAlexWorkNumber(std::string_view id);

// A DOI as compared: without "https://doi.org/" or "doi:", ASCII lower case.
std::string DoiKey(std::string_view doi);

// The parts of a reference to `paper`: its authors, then "(YYYY) Title,
// Source, Vol, pp. first-last, DOI x" with what it has. Parentheses in the
// title and source become brackets, so that only the year reads as one.
reference::Parts ReferenceToWork(const Paper& paper);

// Work numbers to indexes, in one array probed linearly: a lookup per
// citation, so kept to one or two cache lines.
class WorkNumberIndex {
 public:
  // Adds `number` (not 0) with `index` unless it is there; false when it was.
  bool Insert(uint64_t number, uint32_t index);
  // The index of `number`, or -1.
  int64_t Find(uint64_t number) const;

 private:
  size_t Slot(uint64_t number) const;
  struct Entry {
    uint64_t number = 0;  // 0: empty
    uint32_t index = 0;
  };
  std::vector<Entry> slots_ = std::vector<Entry>(1024);
  size_t used_ = 0;
};

class CitedWorks {
 public:
  // Adds a cited work; a work given twice keeps its first record.
  void Add(const Paper& paper, uint64_t openalex_number);

  // The reference to the work, written as it is for every citation; nullptr
  // when the work is not among the records.
  const CitedReference* FindOpenAlex(uint64_t number) const;
  const CitedReference* FindDoi(std::string_view doi) const;

  size_t size() const { return works_.size(); }
  bool empty() const { return works_.empty(); }

  // True the first time `number` is reported as missing, so that each missing
  // work is listed once.
  bool FirstMissing(uint64_t number) { return missing_.insert(number).second; }
  bool FirstMissingDoi(const std::string& doi) { return missing_dois_.insert(doi).second; }

 private:
  std::vector<CitedReference> works_;
  WorkNumberIndex by_openalex_;
  std::unordered_map<std::string, uint32_t> by_doi_;
  std::unordered_set<uint64_t> missing_;
  std::unordered_set<std::string> missing_dois_;
};

}  // namespace refyears::convert
