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
#include "convert/reference_shape.h"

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
ReferenceParts ReferenceToWork(const Paper& paper);

class CitedWorks {
 public:
  // Adds a cited work; a work given twice keeps its first record.
  void Add(const Paper& paper, uint64_t openalex_number);

  // The reference to the work, or nullptr when it is not among the records.
  struct Work {
    int year = 0;
    std::vector<std::string> authors;
    std::string rest;  // "Title, Source, …" without the year
  };
  const Work* FindOpenAlex(uint64_t number) const;
  const Work* FindDoi(std::string_view doi) const;

  size_t size() const { return works_.size(); }
  bool empty() const { return works_.empty(); }

  // True the first time `number` is reported as missing, so that each missing
  // work is listed once.
  bool FirstMissing(uint64_t number) { return missing_.insert(number).second; }
  bool FirstMissingDoi(const std::string& doi) { return missing_dois_.insert(doi).second; }

 private:
  std::vector<Work> works_;
  std::unordered_map<uint64_t, uint32_t> by_openalex_;
  std::unordered_map<std::string, uint32_t> by_doi_;
  std::unordered_set<uint64_t> missing_;
  std::unordered_set<std::string> missing_dois_;
};

// Parts of a reference to a cited work, ready to be finished.
ReferenceParts PartsOf(const CitedWorks::Work& work);

}  // namespace refyears::convert
