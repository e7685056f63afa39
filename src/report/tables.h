// Reading the tables a run leaves, through the table engine. Every walk is one
// sequential pass; nothing of a table is held whole in memory.
//
// The engine opens a table with exclusive locks, so a report started while a
// run holds the same tables fails with a message saying so (and the run, in
// turn, fails while a report reads them).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace refyears::report {

// The publication year of each citing paper, by its paper number ("n1", ...).
// A paper's number is its place in the export, and a record without a title
// gets no row in ti, so the numbers of ti have gaps and may exceed its rows.
class CitingYears {
 public:
  // Numbers up to about `rows` are held in a plain array, any above in a map,
  // so that no number sizes the memory beyond the rows.
  explicit CitingYears(uint64_t rows = 0) : dense_limit_(4 * rows + 4096) {}
  void Set(uint64_t ordinal, int year);
  // The year of the paper `nr`, or 0 when unknown (no such paper, no year).
  int Of(std::string_view nr) const { return Find(nr).year; }
  struct Paper {
    uint64_t number = 0;  // 0 when ti holds no such paper
    int year = 0;         // 0 when unknown
  };
  Paper Find(std::string_view nr) const;
  uint64_t papers() const { return papers_; }
  // The rows of ti with a paper number, by their year (those with one).
  const std::map<int, uint64_t>& per_year() const { return per_year_; }
  void CountYear(int year) {
    if (year > 0) ++per_year_[year];
  }

 private:
  uint64_t dense_limit_;
  std::vector<uint16_t> by_ordinal_;  // the year + 1 of each paper held, 0 for none
  std::map<uint64_t, uint16_t> beyond_;
  uint64_t papers_ = 0;
  std::map<int, uint64_t> per_year_;
};

// Reads ti.dbf: nr and py of every paper.
bool ReadCitingYears(const std::string& path, CitingYears* years, std::string* error);

// The ordinal of a paper number "n<digits>" (trailing blanks aside); none for
// any other text or more digits than a paper number has.
std::optional<uint64_t> PaperOrdinal(std::string_view nr);

// One pass over ti.dbf handing every numbered paper its ordinal (n12 -> 12),
// its year (the leading digits of py, 0 for none) and its title.
using PaperVisitor = std::function<void(uint64_t paper, int py, std::string_view title)>;
bool VisitPapers(const std::string& path, const PaperVisitor& visit, std::string* error);

struct CitedCounts {
  uint64_t rows = 0;                                      // rows of cr
  uint64_t without_year = 0;                              // rows whose rpy is blank or 0
  std::map<int, uint64_t> per_year;                       // cited year -> rows
  std::map<int, std::map<int, uint64_t>> by_citing_year;  // citing year -> cited year -> rows

  // Counts one row: its cited year (0 for none) and its citing year (0 for unknown).
  void Add(int rpy, int py);
};

// Counts rows as CitedCounts::Add does, into arrays by year, which a pass
// over millions of rows updates faster than maps; Counts() gives the maps.
class CitedTally {
 public:
  void Add(int rpy, int py);
  CitedCounts Counts() const;

 private:
  static constexpr int kYears = 10000;       // years of four digits at most
  static constexpr size_t kDenseRows = 256;  // citing years counted in arrays
  std::vector<uint32_t>* RowOf(int py);

  uint64_t rows_ = 0;                             // rows counted in the arrays
  std::vector<uint64_t> per_year_;                // by cited year
  std::vector<int32_t> slot_of_;                  // citing year -> its row below, -1 for none
  std::vector<std::vector<uint32_t>> by_citing_;  // per citing year, rows by cited year
  CitedCounts rest_;                              // rows without a cited year, and the rare
  int last_py_ = 0;
  std::vector<uint32_t>* last_row_ = nullptr;
};

// One pass over cr.dbf.
bool CountCited(const std::string& path, const CitingYears& citing, CitedCounts* counts,
                std::string* error);

// One pass over cr.dbf handing every row to `visit` with its cited year (0
// when it has none), its text (trailing blanks and line ends removed) and its
// citing year (0 when unknown).
using CitedVisitor = std::function<void(int rpy, std::string_view text, int py)>;
bool VisitCited(const std::string& path, const CitingYears& citing, const CitedVisitor& visit,
                std::string* error);
// The same with the citing paper: its nr as stored (the rows of one paper
// follow each other in cr) and its number when ti holds it.
struct CitedRow {
  int rpy = 0;  // 0 when none
  std::string_view text;
  int py = 0;  // 0 when unknown
  std::string_view nr;
  uint64_t paper = 0;  // 0 when ti holds no such paper
};
using CitedPaperVisitor = std::function<void(const CitedRow& row)>;
bool VisitCitedPapers(const std::string& path, const CitingYears& citing,
                      const CitedPaperVisitor& visit, std::string* error);

// rpys.dbf: year -> count, as the run wrote it.
bool ReadSeriesTable(const std::string& path, std::map<int, uint64_t>* series, std::string* error);

// median.dbf: the first and last year it holds (none when it is empty). Its
// rows must be years of `series` (rpys.dbf) in order, each with the count of
// rpys.dbf and a percentile rank, as a complete run leaves them.
bool ReadRange(const std::string& path, const std::map<int, uint64_t>& series,
               std::optional<std::pair<int, int>>* range, std::string* error);

// Whether rpys.dbf (`stored`) holds the counts of cr.dbf (`counted`), year by
// year; zero counts aside, which only fill the years between.
bool SameCounts(const std::map<int, uint64_t>& stored, const std::map<int, uint64_t>& counted,
                std::string* error);

// The whole number a numeric field holds: blanks around it, an optional minus
// sign and digits; none for a blank or malformed field.
std::optional<int64_t> ParseWhole(std::string_view raw);

}  // namespace refyears::report
