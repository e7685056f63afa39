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

size_t Count(const std::string& s, size_t from, size_t to, char c) {
  to = std::min(to, s.size());
  return from >= to ? 0 : static_cast<size_t>(std::count(s.begin() + from, s.begin() + to, c));
}

}  // namespace

std::string SequenceType(const std::string& s, const std::vector<bool>& cited) {
  const size_t n = s.size();
  std::vector<std::string> types;
  // Little cited at first, much later.
  if (Count(s, 0, 3, '-') >= 2 && Count(s, 3, n, '+') >= 1) types.push_back("Sleeping beauty");
  // Rarely below expectation, and cited in most years.
  const size_t cited_years = static_cast<size_t>(std::count(cited.begin(), cited.end(), true));
  if (n > 0 && 10 * (n - Count(s, 0, n, '-')) > 8 * n && 10 * cited_years > 8 * n)
    types.push_back("Constant performer");
  // Much cited at once.
  if (Count(s, 0, 3, '+') >= 2) types.push_back("Hot paper");
  // Rises, then falls again.
  if (n >= 3) {
    const size_t first_four = std::min<size_t>(4, n);
    if (first_four - Count(s, 0, 4, '+') >= 2 && Count(s, 4, n, '+') >= 2 &&
        3 - Count(s, n - 3, n, '+') >= 2)
      types.push_back("Life cycle");
  }
  std::string joined;
  for (const std::string& type : types) joined += (joined.empty() ? "" : " + ") + type;
  return joined;
}

std::vector<WorkIndicators> ComputeIndicators(const YearWorks& year, CitingSpan span) {
  // The placeholders' entry, last when a year has one, is no work: it has no
  // indicators and is left out of every other work's.
  const size_t works = year.RankedWorks();
  std::vector<WorkIndicators> result(year.works.size());
  // A year without works (only placeholders, or a cr.dbf that disagrees
  // with rpys.dbf, which is told after the pass) has no cells to rank.
  if (works == 0) return result;
  const int first = std::max(year.rpy, span.first);
  const int years = span.last >= first ? span.last - first + 1 : 0;

  // The table of the considered citing years: per work its cells, per citing
  // year its column sum.
  std::vector<uint64_t> row_sum(works, 0), column_sum(years, 0);
  uint64_t total = 0;
  std::vector<std::vector<uint32_t>> cited_counts(years);  // per citing year, its non-zero cells
  for (const YearWorks::Citations& c : year.by_citing_year) {
    if (c.work >= works || c.py < first || c.py > span.last) continue;
    row_sum[c.work] += c.rows;
    column_sum[c.py - first] += c.rows;
    total += c.rows;
    cited_counts[c.py - first].push_back(c.rows);
    ++result[c.work].n_pyears;
  }
  const auto pyears_of_year = static_cast<uint32_t>(
      std::count_if(column_sum.begin(), column_sum.end(), [](uint64_t n) { return n > 0; }));

  // The border of each top share per citing year: the value at position
  // floor(q * works) - 1 (at least 0) of the year's cells in ascending order,
  // uncited works included; a work is in the top share when its cell is above
  // it.
  constexpr uint64_t kShareTenThousandths[3] = {5000, 7500, 9000};
  std::vector<std::array<uint32_t, 3>> border(years, {0, 0, 0});
  for (int p = 0; p < years; ++p) {
    std::vector<uint32_t>& cells = cited_counts[p];
    std::sort(cells.begin(), cells.end());
    const size_t zeros = works - cells.size();
    for (int q = 0; q < 3; ++q) {
      const uint64_t floor = kShareTenThousandths[q] * works / 10000;
      const size_t position = floor > 0 ? floor - 1 : 0;
      border[p][q] = position < zeros ? 0 : cells[position - zeros];
    }
  }

  // Cumulative percentages: works cited at most as often, and less often.
  // Works come most cited first, so equal counts stand side by side.
  for (size_t w = 0; w < works;) {
    size_t end = w + 1;
    while (end < works && year.works[end].ncr == year.works[w].ncr) ++end;
    for (size_t k = w; k < end; ++k) {
      result[k].works_at_most = static_cast<uint32_t>(works - w);
      result[k].works_below = static_cast<uint32_t>(works - end);
    }
    w = end;
  }

  size_t next = 0;  // into by_citing_year, which runs work by work
  std::vector<uint32_t> cells(years);
  std::vector<bool> cited(years);
  for (size_t w = 0; w < works; ++w) {
    WorkIndicators& indicators = result[w];
    indicators.pyears_of_year = pyears_of_year;
    indicators.works_of_year = static_cast<uint32_t>(works);
    std::fill(cells.begin(), cells.end(), 0);
    for (; next < year.by_citing_year.size() && year.by_citing_year[next].work == w; ++next) {
      const YearWorks::Citations& c = year.by_citing_year[next];
      if (c.py >= first && c.py <= span.last) cells[c.py - first] = c.rows;
    }
    indicators.sequence.resize(years);
    for (int p = 0; p < years; ++p) {
      indicators.sequence[p] = Symbol(cells[p], row_sum[w], column_sum[p], total);
      cited[p] = cells[p] > 0;
      indicators.n_top50 += cells[p] > border[p][0];
      indicators.n_top25 += cells[p] > border[p][1];
      indicators.n_top10 += cells[p] > border[p][2];
    }
    indicators.type = SequenceType(indicators.sequence, cited);
  }
  return result;
}

}  // namespace refyears::report
