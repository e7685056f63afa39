// Peak years of the spectrogram.
//
// A year of the range is a local maximum when its deviation is greater than
// the deviations of the years before and after it in the series (a year next
// to one without a deviation, or at either end of the series, is none; two
// equal neighbouring maxima, a plateau, are none either). It is a peak when
// its deviation also lies above the upper inner fence of the non-negative
// deviations of the range: Q3 + 1.5 IQR, with the quartiles of R's default
// (type 7). The outer fence is Q3 + 3 IQR; the ten largest local maxima are
// flagged as well, so that users of other rules find theirs.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "report/series.h"

namespace refyears::report {

// The p-quantile (0 <= p <= 1) of ascending `sorted` values, R type 7:
// x[h] interpolated at h = (n - 1) p. 0 for no values.
double QuantileType7(const std::vector<double>& sorted, double p);

struct Fences {
  bool defined = false;  // false when the range has no non-negative deviation
  double q1 = 0, q3 = 0, inner = 0, outer = 0;
};

Fences FencesOf(const std::vector<YearRow>& series);

struct LocalMaximum {
  size_t index = 0;          // into the series
  bool peak = false;         // above the inner fence
  bool outer_fence = false;  // above the outer fence
  bool top10 = false;        // among the ten largest local maxima (ties: the earlier year)
};

// The local maxima of the range in year order.
std::vector<LocalMaximum> FindLocalMaxima(const std::vector<YearRow>& series, const Fences& fences);

}  // namespace refyears::report
