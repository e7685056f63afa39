/*
 * Turns the deviations of a year series into quartile fences and a list of local maxima. FencesOf
 * collects the deviations that CanPeak admits and reads the quartiles from them once they are
 * sorted. FindLocalMaxima takes those fences as an argument, so they have to be computed first,
 * and with the same rule, or years would be tested against a fence drawn from a different set.
 */
#include "report/peaks.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace refyears::report {

double QuantileType7(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const double h = (static_cast<double>(sorted.size()) - 1) * p;
  const size_t low = static_cast<size_t>(std::floor(h));
  // At p = 1 low is already the last index, so high is held there. For 1, 2, 4, 8 and p = 0.25, h
  // is 0.75 and the result 1 + 0.75 * 1 = 1.75.
  const size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (h - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

bool CanPeak(const YearRow& row, const PeakRule& rule) {
  if (!row.in_range || row.ncr == 0 || !row.deviation) return false;
  // The comparison is strict: with a newest citing year of 2020, 2017 can peak and 2018 cannot.
  return rule.young_years || rule.newest_citing_year == 0 ||
         row.year < rule.newest_citing_year - kYoungYears;
}

Fences FencesOf(const std::vector<YearRow>& series, const PeakRule& rule) {
  std::vector<double> values;
  for (const YearRow& row : series) {
    if (CanPeak(row, rule) && *row.deviation >= 0) {
      values.push_back(static_cast<double>(*row.deviation));
    }
  }
  Fences fences;
  if (values.empty()) return fences;
  std::sort(values.begin(), values.end());
  fences.defined = true;
  fences.q1 = QuantileType7(values, 0.25);
  fences.q3 = QuantileType7(values, 0.75);
  const double iqr = fences.q3 - fences.q1;
  fences.inner = fences.q3 + 1.5 * iqr;
  fences.outer = fences.q3 + 3 * iqr;
  return fences;
}

std::vector<LocalMaximum> FindLocalMaxima(const std::vector<YearRow>& series, const Fences& fences,
                                          const PeakRule& rule) {
  std::vector<LocalMaximum> maxima;
  for (size_t k = 1; k + 1 < series.size(); ++k) {
    const YearRow& row = series[k];
    if (!row.in_range || !row.deviation) continue;
    // The neighbours may lie outside the range, so its first or last year can still be a maximum.
    const auto& before = series[k - 1].deviation;
    const auto& after = series[k + 1].deviation;
    if (!before || !after || *row.deviation <= *before || *row.deviation <= *after) continue;
    LocalMaximum m;
    m.index = k;
    if (rule.citing_papers) {
      const auto it = rule.citing_papers->find(row.year);
      m.papers = it == rule.citing_papers->end() ? 0 : it->second;
    }
    const bool supported = CanPeak(row, rule) && *row.deviation >= rule.min_deviation &&
                           (!rule.citing_papers || m.papers >= rule.min_papers);
    const double d = static_cast<double>(*row.deviation);
    m.peak = supported && fences.defined && d > fences.inner;
    m.outer_fence = supported && fences.defined && d > fences.outer;
    maxima.push_back(m);
  }
  // By deviation, the earlier year first on a tie.
  std::vector<size_t> order(maxima.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return *series[maxima[a].index].deviation > *series[maxima[b].index].deviation;
  });
  for (size_t i = 0; i < order.size() && i < 10; ++i) maxima[order[i]].top10 = true;
  size_t rank = 0;
  // Only peaks advance the rank, so maxima that fail the rule leave no gaps in it.
  for (size_t i : order) {
    if (maxima[i].peak) maxima[i].strength_rank = ++rank;
  }
  return maxima;
}

}  // namespace refyears::report
