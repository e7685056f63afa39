// Peak years of the spectrogram.
//
// A year of the range is a local maximum when its deviation is greater than
// the deviations of the years before and after it in the series (a year next
// to one without a deviation, or at either end of the series, is none; two
// equal neighbouring maxima, a plateau, are none either).
//
// It is a peak when it can have one and stands out:
// - the years that can have a peak are those of the range that are cited at
//   all, that have a deviation, and that lie more than two years before the
//   newest citing year (younger years are not yet fully cited; an option lets
//   them in);
// - the fence is the upper inner fence of the non-negative deviations of those
//   years alone, Q3 + 1.5 IQR with the quartiles of R's default (type 7), so
//   that a wide range of uncited early years does not bring it down to zero;
// - the year's deviation lies above the fence and rests on at least three
//   references (a deviation of 3 or more), and at least three distinct papers
//   cite the year.
// Peaks are ranked by their strength, the deviation (references above the
// five-year median; the earlier year first on a tie). The outer fence is
// Q3 + 3 IQR; the ten largest local maxima are flagged as well, so that users
// of other rules find theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "report/series.h"

namespace refyears::report {

// The p-quantile (0 <= p <= 1) of ascending `sorted` values, R type 7:
// x[h] interpolated at h = (n - 1) p. 0 for no values.
double QuantileType7(const std::vector<double>& sorted, double p);

struct PeakRule {
  int newest_citing_year = 0;  // 0 when unknown: no year is too young
  bool young_years = false;    // let the years near the newest citing year be peaks
  int64_t min_deviation = 3;   // the references a peak's deviation rests on, at least
  uint64_t min_papers = 3;     // distinct papers citing a peak's year, at least
  const std::map<int, uint64_t>* citing_papers = nullptr;  // cited year -> papers; null: unknown
};

constexpr int kYoungYears = 2;  // cited years this close to the newest citing year are young

// True when the year of `row` can have a peak (see above).
bool CanPeak(const YearRow& row, const PeakRule& rule);

struct Fences {
  bool defined = false;  // false when no year that can peak has a non-negative deviation
  double q1 = 0, q3 = 0, inner = 0, outer = 0;
};

Fences FencesOf(const std::vector<YearRow>& series, const PeakRule& rule = {});

struct LocalMaximum {
  size_t index = 0;          // into the series
  bool peak = false;         // passes the peak rule
  bool outer_fence = false;  // passes it with the outer fence
  bool top10 = false;        // among the ten largest local maxima (ties: the earlier year)
  uint64_t papers = 0;       // distinct papers citing the year (0 when unknown)
  size_t strength_rank = 0;  // 1 for the strongest peak, 0 for a local maximum that is none
};

// The local maxima of the range in year order.
std::vector<LocalMaximum> FindLocalMaxima(const std::vector<YearRow>& series, const Fences& fences,
                                          const PeakRule& rule = {});

}  // namespace refyears::report
