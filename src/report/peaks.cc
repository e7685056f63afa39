#include "report/peaks.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace refyears::report {

double QuantileType7(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const double h = (static_cast<double>(sorted.size()) - 1) * p;
  const size_t low = static_cast<size_t>(std::floor(h));
  const size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (h - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

Fences FencesOf(const std::vector<YearRow>& series) {
  std::vector<double> values;
  for (const YearRow& row : series) {
    if (row.in_range && row.deviation && *row.deviation >= 0) {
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

std::vector<LocalMaximum> FindLocalMaxima(const std::vector<YearRow>& series,
                                          const Fences& fences) {
  std::vector<LocalMaximum> maxima;
  for (size_t k = 1; k + 1 < series.size(); ++k) {
    const YearRow& row = series[k];
    if (!row.in_range || !row.deviation) continue;
    const auto& before = series[k - 1].deviation;
    const auto& after = series[k + 1].deviation;
    if (!before || !after || *row.deviation <= *before || *row.deviation <= *after) continue;
    LocalMaximum m;
    m.index = k;
    const double d = static_cast<double>(*row.deviation);
    m.peak = fences.defined && d > fences.inner;
    m.outer_fence = fences.defined && d > fences.outer;
    maxima.push_back(m);
  }
  std::vector<size_t> order(maxima.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return *series[maxima[a].index].deviation > *series[maxima[b].index].deviation;
  });
  for (size_t i = 0; i < order.size() && i < 10; ++i) maxima[order[i]].top10 = true;
  return maxima;
}

}  // namespace refyears::report
