/*
 * Turns the DBF tables a run leaves into years, counts and paper numbers, one sequential pass per
 * table. The readers share one pattern: OpenTable, FindFields for the column indexes, then Walk
 * with a row callback; false means failure, with a message in *error. ReadCitingYears has to run
 * first, since the passes over the cited references look up each row's citing year in the
 * CitingYears it fills. CountCited feeds those rows to CitedTally, while ReadRange and SameCounts
 * check that the tables agree.
 */
#include "report/tables.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "base/error.h"
#include "base/text.h"
#include "report/run_tables.h"
#include "storage/table.h"

namespace refyears::report {

namespace {

// The engine reports failures through a handler; the report takes the
// engine's default answer where there is one and keeps the message.
class EngineErrors {
 public:
  // The handler captures this, so the object must stay where it was built until the destructor
  // puts the previous handler back. Nested instances must end in reverse order.
  EngineErrors()
      : previous_(SetErrorHandler([this](const Error& e) {
          message_ = e.Message();
          return e.can_default ? Choice::kDefault : Choice::kQuit;
        })) {}
  ~EngineErrors() { SetErrorHandler(std::move(previous_)); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
  ErrorHandler previous_;
};

// Returns null with *error set on failure. The stat check comes first so that a missing path or a
// directory gets its own message before the engine tries to open it.
std::unique_ptr<Table> OpenTable(const std::string& path, std::string* error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *error = path + ": missing (" + (errno == ENOENT ? "no such file" : "cannot be reached") +
             "); run refyears in this folder first";
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = path + ": not a table file";
    return nullptr;
  }
  EngineErrors errors;
  std::unique_ptr<Table> table;
  try {
    table = Table::Open(path);
  } catch (const QuitRun&) {
  }
  if (!table) {
    *error = errors.message().empty()
                 ? path +
                       ": in use by another program (a refyears run in this folder?); try "
                       "again when it has ended"
                 : path + ": cannot be opened: " + errors.message();
  }
  return table;
}

// Fills indexes in the order of names, so the caller's array needs room for that many. Entries
// after the first missing field stay unset.
bool FindFields(const Table& table, std::initializer_list<const char*> names, int* indexes,
                std::string* error) {
  int i = 0;
  for (const char* name : names) {
    indexes[i] = table.FieldIndex(name);
    if (indexes[i] < 0) {
      *error = table.path() + ": has no field " + name + "; not a table of refyears";
      return false;
    }
    ++i;
  }
  return true;
}

// A reference text without the trailing blanks of its field and without the
// CR that exports with CR LF line ends leave at its end. The blanks, most of
// a field, go many at a time.
std::string_view TrimText(std::string_view s) {
  // Blanks may stand before the line end too, so each CR or LF removed is followed by another
  // trim: "abc \r\n " becomes "abc".
  for (s = TrimmedEnd(s); !s.empty() && (s.back() == '\r' || s.back() == '\n');) {
    s = TrimmedEnd(s.substr(0, s.size() - 1));
  }
  return s;
}

// A walk over every row while `row` returns true (false: it set *error);
// read failures of the engine end it with the message.
template <typename Row>
bool Walk(Table& table, const Row& row, std::string* error) {
  // Declared outside the try so that the catch can still read the message.
  EngineErrors errors;
  try {
    for (table.GoTop(); !table.Eof(); table.Skip(1)) {
      if (!row()) return false;
    }
  } catch (const QuitRun&) {
    *error = table.path() + ": cannot be read: " + errors.message();
    return false;
  }
  return true;
}

// py is text: its leading year, when it has one (0 when not).
int LeadingYear(std::string_view py) {
  while (!py.empty() && py.front() == ' ') py.remove_prefix(1);
  // Digits after the fourth are ignored: "2014 Mar" and "20145" both give 2014, "n.d." gives 0.
  // Staying within 9999 lets CitingYears hold the year in 16 bits.
  int year = 0, digits = 0;
  while (digits < static_cast<int>(py.size()) && digits < 4 && py[digits] >= '0' &&
         py[digits] <= '9') {
    year = year * 10 + (py[digits++] - '0');
  }
  return year;
}

// Stricter than LeadingYear: the whole field must be a number from 1 to 9999, so "1998a" and
// "10000" give 0.
int CitedYear(const Table& table, int field) {
  const auto year = ParseWhole(table.Raw(field));
  return year && *year > 0 && *year <= 9999 ? static_cast<int>(*year) : 0;
}

}  // namespace

// The ordinal of a paper number "n<digits>" (trailing blanks aside); none for
// any other text or more digits than a paper number has.
std::optional<uint64_t> PaperOrdinal(std::string_view nr) {
  nr = TrimmedEnd(nr);
  // One n and at most 18 digits, which cannot overflow 64 bits. Leading zeros are accepted, so
  // "n007" is paper 7.
  if (nr.size() < 2 || nr.size() > 19 || nr.front() != 'n') return std::nullopt;
  uint64_t ordinal = 0;
  for (char c : nr.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    ordinal = ordinal * 10 + static_cast<uint64_t>(c - '0');
  }
  return ordinal;
}

std::optional<int64_t> ParseWhole(std::string_view raw) {
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  raw = TrimmedEnd(raw);
  bool negative = false;
  if (!raw.empty() && raw.front() == '-') {
    negative = true;
    raw.remove_prefix(1);
  }
  // Eighteen digits fit an int64_t, so the loop needs no overflow check. A lone minus sign is
  // empty by now and gives none.
  if (raw.empty() || raw.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : raw) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

void CitingYears::Set(uint64_t ordinal, int year) {
  if (ordinal == 0) return;
  // With 1000 rows the limit is 4 * 1000 + 4096 = 8096: n8095 goes into the array, n8096 into the
  // map.
  if (ordinal >= dense_limit_) {
    beyond_[ordinal] = static_cast<uint16_t>(year);
  } else {
    if (by_ordinal_.size() <= ordinal) by_ordinal_.resize(ordinal + 1, 0);
    // Shifted by one so that a paper without a year (1) differs from a number never set (0). In
    // the map, a missing key already tells them apart.
    by_ordinal_[ordinal] = static_cast<uint16_t>(year + 1);
  }
  ++papers_;
}

CitingYears::Paper CitingYears::Find(std::string_view nr) const {
  const auto ordinal = PaperOrdinal(nr);
  if (!ordinal) return {};
  // A number below the limit but past the end of the array falls through to the map, which does
  // not hold it, and comes out as no paper.
  if (*ordinal < by_ordinal_.size()) {
    const uint16_t held = by_ordinal_[*ordinal];
    return held == 0 ? Paper{} : Paper{*ordinal, held - 1};
  }
  const auto beyond = beyond_.find(*ordinal);
  return beyond == beyond_.end() ? Paper{} : Paper{*ordinal, beyond->second};
}

// *years is replaced only once the table is open and both fields are found; a read failure midway
// leaves it partly filled.
bool ReadCitingYears(const std::string& path, CitingYears* years, std::string* error) {
  auto table = OpenTable(path, error);
  if (!table) return false;
  int f[2];
  if (!FindFields(*table, {"NR", "PY"}, f, error)) return false;
  *years = CitingYears(table->RecCount());
  return Walk(
      *table,
      [&] {
        const auto ordinal = PaperOrdinal(table->Raw(f[0]));
        if (!ordinal) return true;
        const int year = LeadingYear(table->Raw(f[1]));
        years->Set(*ordinal, year);
        years->CountYear(year);
        return true;
      },
      error);
}

bool VisitPapers(const std::string& path, const PaperVisitor& visit, std::string* error) {
  auto table = OpenTable(path, error);
  if (!table) return false;
  int f[3];
  if (!FindFields(*table, {"NR", "PY", "TI"}, f, error)) return false;
  return Walk(
      *table,
      [&] {
        const auto ordinal = PaperOrdinal(table->Raw(f[0]));
        if (ordinal) visit(*ordinal, LeadingYear(table->Raw(f[1])), TrimText(table->Raw(f[2])));
        return true;
      },
      error);
}

bool VisitCitedPapers(const std::string& path, const CitingYears& citing,
                      const CitedPaperVisitor& visit, std::string* error) {
  auto table = OpenTable(path, error);
  if (!table) return false;
  int f[3];
  if (!FindFields(*table, {"NR", "CR", "RPY"}, f, error)) return false;
  return Walk(
      *table,
      [&] {
        const std::string_view nr = table->Raw(f[0]);
        const CitingYears::Paper paper = citing.Find(nr);
        visit({CitedYear(*table, f[2]), TrimText(table->Raw(f[1])), paper.year, nr, paper.number});
        return true;
      },
      error);
}

bool VisitCited(const std::string& path, const CitingYears& citing, const CitedVisitor& visit,
                std::string* error) {
  return VisitCitedPapers(
      path, citing, [&](const CitedRow& row) { visit(row.rpy, row.text, row.py); }, error);
}

void CitedCounts::Add(int rpy, int py) {
  ++rows;
  if (rpy == 0) {
    ++without_year;
    return;
  }
  ++per_year[rpy];
  if (py > 0) ++by_citing_year[py][rpy];
}

// Gives the counters of one citing year, created on first use, or null once kDenseRows years have
// a slot. Slots are never given back, so a year refused once stays in the maps for good. At 10000
// counters of 4 bytes, 256 rows take about 10 MB.
std::vector<uint32_t>* CitedTally::RowOf(int py) {
  if (slot_of_.empty()) {
    slot_of_.assign(kYears, -1);
    by_citing_.reserve(kDenseRows);  // rows never move: the last one is held by address
  }
  int32_t& slot = slot_of_[static_cast<size_t>(py)];
  if (slot < 0) {
    if (by_citing_.size() >= kDenseRows) return nullptr;
    slot = static_cast<int32_t>(by_citing_.size());
    by_citing_.emplace_back(kYears, 0);
  }
  return &by_citing_[static_cast<size_t>(slot)];
}

void CitedTally::Add(int rpy, int py) {
  // These years cannot index the arrays; rest_ counts the row in full, so rows_ must not.
  if (rpy <= 0 || rpy >= kYears || py < 0 || py >= kYears) {
    rest_.Add(rpy, py);
    return;
  }
  if (per_year_.empty()) per_year_.assign(kYears, 0);
  ++rows_;
  ++per_year_[static_cast<size_t>(rpy)];
  // last_py_ starts at 0 and a 0 never gets past this line, so the first known citing year always
  // fetches its row.
  if (py == 0) return;
  if (py != last_py_) {  // the rows of one paper follow each other, all of its year
    last_py_ = py;
    last_row_ = RowOf(py);
  }
  if (last_row_ != nullptr) {
    ++(*last_row_)[static_cast<size_t>(rpy)];
  } else {
    // Only this map is updated: rows_ and per_year_ already include the row, and rest_.Add would
    // count it twice.
    ++rest_.by_citing_year[py][rpy];
  }
}

CitedCounts CitedTally::Counts() const {
  // The array counts are added to this copy, not assigned, because rest_ may already hold counts
  // for the same cited years.
  CitedCounts counts = rest_;
  counts.rows += rows_;
  for (size_t y = 0; y < per_year_.size(); ++y) {
    if (per_year_[y] > 0) counts.per_year[static_cast<int>(y)] += per_year_[y];
  }
  for (size_t py = 0; py < slot_of_.size(); ++py) {
    if (slot_of_[py] < 0) continue;
    const std::vector<uint32_t>& row = by_citing_[static_cast<size_t>(slot_of_[py])];
    std::map<int, uint64_t>& out = counts.by_citing_year[static_cast<int>(py)];
    for (size_t y = 0; y < row.size(); ++y) {
      if (row[y] > 0) out[static_cast<int>(y)] += row[y];
    }
    if (out.empty()) counts.by_citing_year.erase(static_cast<int>(py));
  }
  return counts;
}

// *counts is set even when the pass fails, to the rows counted so far, so check the result before
// using it.
bool CountCited(const std::string& path, const CitingYears& citing, CitedCounts* counts,
                std::string* error) {
  CitedTally tally;
  const bool ok = VisitCited(
      path, citing, [&](int rpy, std::string_view, int py) { tally.Add(rpy, py); }, error);
  *counts = tally.Counts();
  return ok;
}

bool ReadSeriesTable(const std::string& path, std::map<int, uint64_t>* series, std::string* error) {
  auto table = OpenTable(path, error);
  if (!table) return false;
  int f[2];
  if (!FindFields(*table, {"RPY", "RPYS"}, f, error)) return false;
  return Walk(
      *table,
      [&] {
        const auto year = ParseWhole(table->Raw(f[0]));
        const auto count = ParseWhole(table->Raw(f[1]));
        // A blank or negative count becomes 0 but keeps its year in the map, where ReadRange must
        // find it. A repeated year keeps its last count.
        if (year) (*series)[static_cast<int>(*year)] = count && *count > 0 ? *count : 0;
        return true;
      },
      error);
}

bool ReadRange(const std::string& path, const std::map<int, uint64_t>& series,
               std::optional<std::pair<int, int>>* range, std::string* error) {
  auto table = OpenTable(path, error);
  if (!table) return false;
  int f[3];
  if (!FindFields(*table, {"RPY", "RPYS", "QUANTILE"}, f, error)) return false;
  return Walk(
      *table,
      [&] {
        const auto year = ParseWhole(table->Raw(f[0]));
        auto fault = [&](const std::string& what) {
          *error = path + ": row " + std::to_string(table->RecNo()) + " " + what + "; " +
                   kNotOfACompleteRun;
          return false;
        };
        if (!year) return fault("holds no year");
        const int y = static_cast<int>(*year);
        // Years must follow without a gap: after 1950 only 1951 passes. *range has to be empty on
        // entry, or the first row is measured against the old range.
        if (*range && y != (*range)->second + 1) {
          return fault("holds the year " + std::to_string(y) + " after " +
                       std::to_string((*range)->second));
        }
        const auto stored = series.find(y);
        const auto count = ParseWhole(table->Raw(f[1]));
        if (stored == series.end() || !count || *count < 0 ||
            static_cast<uint64_t>(*count) != stored->second) {
          return fault("gives " + std::to_string(y) + " another count than rpys.dbf");
        }
        // Every year of the range gets a rank above 0 once the form is answered.
        const std::string_view rank = TrimmedEnd(table->Raw(f[2]));
        // A rank above 0 has some digit from 1 to 9 and no minus sign: "0.4" passes; "0.00", a
        // blank and "-1.5" do not.
        if (rank.find_first_of("123456789") == std::string_view::npos ||
            rank.find('-') != rank.npos) {
          return fault("(" + std::to_string(y) +
                       ") has no percentile rank: the run did not finish");
        }
        if (!*range) *range = std::make_pair(y, y);
        (*range)->second = y;
        return true;
      },
      error);
}

bool SameCounts(const std::map<int, uint64_t>& stored, const std::map<int, uint64_t>& counted,
                std::string* error) {
  // Moves on to a year with a count, so {1990: 2, 1991: 0, 1992: 5} and {1990: 2, 1992: 5} compare
  // as equal.
  auto next = [](const std::map<int, uint64_t>& m, std::map<int, uint64_t>::const_iterator i) {
    while (i != m.end() && i->second == 0) ++i;
    return i;
  };
  auto s = next(stored, stored.begin());
  auto c = next(counted, counted.begin());
  while (s != stored.end() || c != counted.end()) {
    if (s == stored.end() || c == counted.end() || s->first != c->first || s->second != c->second) {
      // Both maps run in year order, so when the years differ the earlier one is missing from the
      // other side. With 1992 next in stored and 1991 in counted, 1991 is reported, with 0 in
      // rpys.dbf.
      const int year = s == stored.end()    ? c->first
                       : c == counted.end() ? s->first
                                            : std::min(s->first, c->first);
      auto count_in = [year](const std::map<int, uint64_t>& m) {
        const auto at = m.find(year);
        return std::to_string(at == m.end() ? 0 : at->second);
      };
      *error = "rpys.dbf does not hold the counts of cr.dbf (" + std::to_string(year) + ": " +
               count_in(stored) + " in rpys.dbf, " + count_in(counted) + " in cr.dbf); " +
               kNotOfACompleteRun;
      return false;
    }
    s = next(stored, ++s);
    c = next(counted, ++c);
  }
  return true;
}

}  // namespace refyears::report
