// Cited works of one cited year: the references of the year grouped through
// the matcher, with their counts, their share of the year, the number of
// citing years, and the most frequent text as the label.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "match/work_matcher.h"

namespace refyears::report {

// The references of one cited year as read: their texts one after the other
// in one buffer, and per row where its text lies, its citing year and its
// citing paper. Equal
// texts are brought together when the year is grouped, on a worker thread,
// so that reading cr costs a copy per row and nothing more.
class YearTexts {
 public:
  // `paper`: the citing paper's number when ti holds it, else 0.
  void Add(std::string_view text, int py, uint64_t paper = 0);
  void Reserve(uint64_t rows, uint64_t bytes) {
    rows_.reserve(rows);
    bytes_.reserve(bytes);
  }
  uint64_t rows() const { return rows_.size(); }

 private:
  friend class WorkGrouper;
  struct Row {
    uint64_t offset;
    uint64_t paper;
    uint32_t length;
    uint16_t py;
  };
  std::string bytes_;
  std::vector<Row> rows_;
};

// The works of one cited year. Texts, memberships and works sit in flat
// arrays, so that a year of a million distinct texts costs a handful of
// allocations, not millions.
struct YearWorks {
  struct Work {
    uint64_t ncr = 0;
    uint32_t pyears = 0;  // distinct citing years
    uint32_t label = 0;   // index of the most frequent text (the first in byte order on a tie)
    uint32_t first_member = 0;  // into member_order
    uint32_t members = 0;
  };
  int rpy = 0;
  std::vector<match::ReferenceText> texts;     // in byte order
  std::vector<match::Membership> memberships;  // per text
  std::vector<Work> works;                     // the most cited first (ties: label in byte order)
  std::vector<uint32_t> member_order;  // texts grouped by work in work order, byte order within
  // The texts that name no work (a year alone, or a placeholder) gathered as
  // the last "work" of the year, never ranked among the others; SIZE_MAX when
  // the year has none.
  size_t placeholders = SIZE_MAX;
  std::string placeholder_label;  // "year only or placeholder, N references"
  // The rows of each work per citing year, by work (in work order), then by
  // citing year; rows without a citing year are left out.
  struct Citations {
    uint32_t work;
    uint16_t py;
    uint32_t rows;
  };
  std::vector<Citations> by_citing_year;
  // Per row of the year, in the order read: its text and its citing paper
  // (0 when ti does not hold it).
  std::vector<uint32_t> row_texts;
  std::vector<uint64_t> row_papers;

  // "<cited year>-<n>", n = 1 for the most cited work of the year.
  std::string Id(size_t work) const;
  const std::string& Label(size_t work) const {
    return work == placeholders ? placeholder_label : texts[works[work].label].text;
  }
  // The works that name a work: all but the placeholders.
  size_t RankedWorks() const { return works.size() - (placeholders == SIZE_MAX ? 0 : 1); }
};

class WorkGrouper {
 public:
  WorkGrouper(match::Mode mode, const match::Decisions& decisions)
      : mode_(mode), decisions_(decisions) {}
  // The works of one year. Consumes the texts.
  YearWorks Group(int rpy, YearTexts& texts) const;

 private:
  match::Mode mode_;
  const match::Decisions& decisions_;
};

}  // namespace refyears::report
