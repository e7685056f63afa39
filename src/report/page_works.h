// The cited works the page shows, gathered while the works of each cited
// year are grouped: every column of their rows of cited_works.csv, so that the
// page's table shows whatever that file holds, their citations per citing
// year, their first citing papers and the texts joined into them. ti gives the
// titles of the listed papers once every year is grouped.
//
// The page holds every work cited more than once and as many once-cited works
// as the limits allow, the most cited first; cited_works.csv keeps them all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/tables.h"
#include "report/works.h"

namespace refyears::report {

struct PageWorkLimits {
  // Together about 10 MB of data at most, so that the page opens within a
  // few seconds and a browser holds it in some 30 MB.
  size_t works = 20000;          // works on the page
  size_t citing_per_work = 300;  // citing papers listed per work
  size_t citing_total = 20000;   // over all works, the most cited first
  size_t members_per_work = 40;  // joined texts listed per work
  size_t members_total = 15000;  // joined texts listed over all works, in the file's order
  size_t title_bytes = 140;      // a listed paper's title, cut at a character
};

struct PageMember {
  std::string text;  // as work_members.csv holds it
  uint64_t ncr = 0;
  std::string rule;
};

struct PageWork {
  std::vector<std::string> fields;  // its row of cited_works.csv
  int rpy = 0;
  uint64_t ncr = 0;
  uint64_t members = 0;                              // texts joined into it
  std::vector<PageMember> listed_members;            // the first of them
  std::map<int, uint64_t> by_citing_year;            // citing year -> references
  std::vector<std::pair<uint64_t, int32_t>> citing;  // paper, listed member it cites by (-1)
};

struct PageWorks {
  std::vector<std::string> columns;  // the header of cited_works.csv
  std::vector<PageWork> works;       // the most cited first, then in the file's order
  uint64_t total = 0;                // works in cited_works.csv
  uint64_t once_total = 0;           // of them cited once
  uint64_t once_shown = 0;
  std::map<uint64_t, std::pair<int, std::string>> papers;  // listed citing papers: year, title
  std::map<int, uint64_t> papers_per_year;                 // every paper of ti by its year
  int newest_citing_year = 0;
};

// A work's place in the page's order: the most cited first, then in the
// order of cited_works.csv (cited year, then rank within the year).
struct PageRank {
  uint64_t ncr = 0;
  int rpy = 0;
  uint32_t work = 0;  // its index among the year's works
  bool Before(const PageRank& other) const {
    if (ncr != other.ncr) return ncr > other.ncr;
    return rpy != other.rpy ? rpy < other.rpy : work < other.work;
  }
};

// A work of one year that may be among the page's, with what the page would
// show of it; the limits that depend on the other works are applied at the end.
struct PageCandidate {
  PageRank rank;
  std::string row;  // its row of cited_works.csv, without the line end
  uint64_t members = 0;
  std::vector<PageMember> members_listed;  // the first per-work limit of them
  std::vector<std::pair<int, uint64_t>> by_citing_year;
  std::vector<std::pair<uint64_t, uint32_t>> citing;  // paper, position of its text in the work
};

// The candidates of one grouped year: its works that come before `bar` (all
// of them with none), at most `limits.works`. `rows` holds the year's rows of
// cited_works.csv, `row_ends[w]` the end of work w's row (its line end included).
std::vector<PageCandidate> PageCandidates(const YearWorks& year, const std::string& rows,
                                          const std::vector<size_t>& row_ends,
                                          const std::optional<PageRank>& bar,
                                          const PageWorkLimits& limits);

// The candidates of every year, handed over in any order, of which the most
// cited are kept. Not thread-safe: the caller serialises the calls.
class PageGatherer {
 public:
  explicit PageGatherer(const PageWorkLimits& limits = {}) : limits_(limits) {}
  const PageWorkLimits& limits() const { return limits_; }
  // Counts the works of a year (all of them, for the totals) and takes its candidates.
  void Add(const YearWorks& year, std::vector<PageCandidate>&& candidates);
  // No work after this one in the page's order can be among the kept ones
  // (none while fewer than the limit are known).
  const std::optional<PageRank>& bar() const { return bar_; }
  // The page's works: *page's totals, works, and the listed papers with
  // their titles from ti; `citing` gives its papers per year.
  bool Finish(const std::string& ti_path, const CitingYears& citing, PageWorks* page,
              std::string* error);

 private:
  void Prune();
  PageWorkLimits limits_;
  std::vector<PageCandidate> kept_;
  std::optional<PageRank> bar_;
  uint64_t total_ = 0, once_total_ = 0;
};

}  // namespace refyears::report
