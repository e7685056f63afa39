// Papers that come twice across the inputs: the same Scopus EID (or WoS
// accession number), else the same DOI, else the same folded title and year.
// Only 64-bit hashes of the keys are kept, a few bytes per paper.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "convert/paper.h"

namespace refyears::convert {

// The hashed keys of one paper. Made on any thread, so that the thread that
// keeps the order only looks them up.
struct DuplicateKeys {
  uint64_t id = 0;
  uint64_t doi = 0;
  uint64_t title = 0;  // folded title and year
  bool has_id = false;
  bool wos_id = false;  // the id is a WoS accession number
  bool has_doi = false;
  bool has_title = false;
};

DuplicateKeys KeysOf(const Paper& paper);

class DuplicateFilter {
 public:
  // True when the paper was seen before; otherwise remembers it and returns false.
  bool SeenBefore(const DuplicateKeys& keys);
  bool SeenBefore(const Paper& paper) { return SeenBefore(KeysOf(paper)); }

 private:
  std::unordered_set<uint64_t> ids_;
  std::unordered_set<uint64_t> dois_;
  // Title-and-year keys, with what the papers of that key had: a title match
  // makes a duplicate only where the ids or DOIs cannot tell the two apart.
  // Scopus EIDs and WoS accession numbers are separate kinds of id.
  enum : uint8_t { kSomeWithoutScopusId = 1, kSomeWithoutWosId = 2, kSomeWithoutDoi = 4 };
  std::unordered_map<uint64_t, uint8_t> titles_;
};

}  // namespace refyears::convert
