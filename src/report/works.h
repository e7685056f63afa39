// Cited works of one cited year: the references of the year grouped through
// the matcher, with their counts, their share of the year, the number of
// citing years, and the most frequent text as the label.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "match/work_matcher.h"

namespace refyears::report {

// The distinct reference texts of one cited year with their counts and the
// citing years of their rows.
class YearTexts {
 public:
  void Add(std::string_view text, int py);
  size_t distinct() const { return texts_.size(); }
  uint64_t rows() const { return rows_; }

 private:
  friend class WorkGrouper;
  std::deque<std::string> texts_;  // stable addresses for the index's views
  std::vector<uint64_t> ncr_;
  std::unordered_map<std::string_view, uint32_t> index_;
  std::vector<uint64_t> text_pyears_;  // (text << 16 | citing year), one per row with a year
  uint64_t rows_ = 0;
};

struct WorkMember {
  std::string text;
  uint64_t ncr = 0;
  std::string rule;
};

struct CitedWork {
  std::string id;  // "<cited year>-<n>", n = 1 for the most cited work of the year
  int rpy = 0;
  uint64_t ncr = 0;
  uint32_t pyears = 0;              // distinct citing years
  std::string label;                // the most frequent text (the first in byte order on a tie)
  std::vector<WorkMember> members;  // in byte order of the texts
};

class WorkGrouper {
 public:
  WorkGrouper(match::Mode mode, const match::Decisions& decisions)
      : mode_(mode), decisions_(decisions) {}
  // The works of one year, the most cited first (ties: label in byte order).
  // Consumes the texts.
  std::vector<CitedWork> Group(int rpy, YearTexts& texts) const;

 private:
  match::Mode mode_;
  const match::Decisions& decisions_;
};

}  // namespace refyears::report
