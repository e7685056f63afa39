#include "report/indicators.h"

#include <algorithm>
#include <array>

namespace refyears::report {

namespace {

using Wide = __int128;

// The symbol of one cell of the work-by-citing-year table: its z-score
// z = (n - e) / sqrt(e), e = row * column / total, against +1 and -1. Decided
// in integers: z > 1 exactly when n*total - row*column is positive and its
// square exceeds row*column*total, so that no rounding moves a cell.
char Symbol(uint64_t n, uint64_t row, uint64_t column, uint64_t total) {
  const Wide expected_times_total = Wide(row) * Wide(column);
  if (expected_times_total == 0 || total == 0) return '0';
  const Wide difference = Wide(n) * Wide(total) - expected_times_total;
  const Wide square = difference * difference;
  if (square <= expected_times_total * Wide(total)) return '0';
  return difference > 0 ? '+' : '-';
}

size_t Count(std::string_view s, size_t from, size_t to, char c) {
  to = std::min(to, s.size());
  return from >= to ? 0 : static_cast<size_t>(std::count(s.begin() + from, s.begin() + to, c));
}

}  // namespace

void AppendSequenceType(std::string* out, std::string_view s, size_t cited_years) {
  const size_t n = s.size();
  bool any = false;
  auto add = [&](const char* type) {
    if (any) *out += " + ";
    *out += type;
    any = true;
  };
  // Little cited at first, much later.
  if (Count(s, 0, 3, '-') >= 2 && Count(s, 3, n, '+') >= 1) add("Sleeping beauty");
  // Rarely below expectation, and cited in most years.
  if (n > 0 && 10 * (n - Count(s, 0, n, '-')) > 8 * n && 10 * cited_years > 8 * n)
    add("Constant performer");
  // Much cited at once.
  if (Count(s, 0, 3, '+') >= 2) add("Hot paper");
  // Rises, then falls again.
  if (n >= 3) {
    const size_t first_four = std::min<size_t>(4, n);
    if (first_four - Count(s, 0, 4, '+') >= 2 && Count(s, 4, n, '+') >= 2 &&
        3 - Count(s, n - 3, n, '+') >= 2)
      add("Life cycle");
  }
}

std::string SequenceType(const std::string& s, const std::vector<bool>& cited) {
  std::string joined;
  AppendSequenceType(&joined, s, static_cast<size_t>(std::count(cited.begin(), cited.end(), true)));
  return joined;
}

YearIndicators::YearIndicators(const YearWorks& year, CitingSpan span)
    : year_(year), works_(year.RankedWorks()) {
  // The placeholders' entry, last when a year has one, is no work: it has no
  // indicators and is left out of every other work's. A year without works
  // (only placeholders, or a cr.dbf that disagrees with rpys.dbf, which is
  // told after the pass) has no cells to rank.
  if (works_ == 0) return;
  first_ = std::max(year.rpy, span.first);
  last_ = span.last;
  const int years = last_ >= first_ ? last_ - first_ + 1 : 0;

  // The table of the considered citing years: per work its cells, per citing
  // year its column sum.
  row_sum_.assign(works_, 0);
  column_sum_.assign(years, 0);
  n_pyears_.assign(works_, 0);
  std::vector<std::vector<uint32_t>> cited_counts(years);  // per citing year, its non-zero cells
  for (const YearWorks::Citations& c : year.by_citing_year) {
    if (c.work >= works_ || c.py < first_ || c.py > last_) continue;
    row_sum_[c.work] += c.rows;
    column_sum_[c.py - first_] += c.rows;
    total_ += c.rows;
    cited_counts[c.py - first_].push_back(c.rows);
    ++n_pyears_[c.work];
  }
  pyears_of_year_ = static_cast<uint32_t>(
      std::count_if(column_sum_.begin(), column_sum_.end(), [](uint64_t n) { return n > 0; }));

  // The border of each top share per citing year: the value at position
  // floor(q * works) - 1 (at least 0) of the year's cells in ascending order,
  // uncited works included; a work is in the top share when its cell is above
  // it.
  constexpr uint64_t kShareTenThousandths[3] = {5000, 7500, 9000};
  border_.assign(years, {0, 0, 0});
  for (int p = 0; p < years; ++p) {
    std::vector<uint32_t>& cells = cited_counts[p];
    std::sort(cells.begin(), cells.end());
    const size_t zeros = works_ - cells.size();
    for (int q = 0; q < 3; ++q) {
      const uint64_t floor = kShareTenThousandths[q] * works_ / 10000;
      const size_t position = floor > 0 ? floor - 1 : 0;
      border_[p][q] = position < zeros ? 0 : cells[position - zeros];
    }
  }
  cells_.assign(years, 0);
}

void YearIndicators::Of(size_t w, WorkIndicators* out) {
  // The strings keep their room from the work before.
  std::string sequence = std::move(out->sequence), type = std::move(out->type);
  *out = WorkIndicators();
  sequence.clear();
  type.clear();
  out->sequence = std::move(sequence);
  out->type = std::move(type);
  if (w >= works_) return;
  // Cumulative percentages: works cited at most as often, and less often.
  // Works come most cited first, so equal counts stand side by side.
  if (w >= tie_end_) {
    tie_start_ = w;
    tie_end_ = w + 1;
    while (tie_end_ < works_ && year_.works[tie_end_].ncr == year_.works[w].ncr) ++tie_end_;
  }
  out->works_at_most = static_cast<uint32_t>(works_ - tie_start_);
  out->works_below = static_cast<uint32_t>(works_ - tie_end_);
  out->pyears_of_year = pyears_of_year_;
  out->works_of_year = static_cast<uint32_t>(works_);
  out->n_pyears = n_pyears_[w];

  // The work's cells (by_citing_year runs work by work).
  const auto& citations = year_.by_citing_year;
  while (next_ < citations.size() && citations[next_].work < w) ++next_;
  std::fill(cells_.begin(), cells_.end(), 0);
  for (; next_ < citations.size() && citations[next_].work == w; ++next_) {
    const YearWorks::Citations& c = citations[next_];
    if (c.py >= first_ && c.py <= last_) cells_[c.py - first_] = c.rows;
  }
  const size_t years = cells_.size();
  out->sequence.resize(years);
  size_t cited_years = 0;
  for (size_t p = 0; p < years; ++p) {
    const uint32_t n = cells_[p];
    out->sequence[p] = Symbol(n, row_sum_[w], column_sum_[p], total_);
    cited_years += n > 0;
    out->n_top50 += n > border_[p][0];
    out->n_top25 += n > border_[p][1];
    out->n_top10 += n > border_[p][2];
  }
  AppendSequenceType(&out->type, out->sequence, cited_years);
}

std::vector<WorkIndicators> ComputeIndicators(const YearWorks& year, CitingSpan span) {
  std::vector<WorkIndicators> result(year.works.size());
  YearIndicators indicators(year, span);
  for (size_t w = 0; w < result.size(); ++w) indicators.Of(w, &result[w]);
  return result;
}

}  // namespace refyears::report
