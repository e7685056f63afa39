// The pictures of the report as SVG: the spectrogram (cited references per
// year as bars, the deviation from the five-year median as a line, peaks
// marked) and the Multi-RPYS heat map. Text stays text.
#pragma once

#include <string>
#include <vector>

#include "report/report_data.h"

namespace refyears::report {

struct SvgOptions {
  bool standalone = true;    // an .svg file (XML declaration, xmlns) or inline in the page
  bool interactive = false;  // each year a focusable group for the page's details
};

std::string SpectrogramSvg(const ReportData& data, const SvgOptions& options);
std::string HeatMapSvg(const ReportData& data, const SvgOptions& options);

// Peak labels: each wants to sit centred at x with its bottom at y; the
// strongest are placed first, each at the lowest of a few heights stacked
// above its marker where it overlaps no marker and no label placed before and
// stays below `ceiling`. A marker spans kMarkerHalfWidth either side of x,
// from 2 to 9 below y. A label that finds no room is left out (its year is in the peak
// table, and on the page on hover). The page's script places them the same way.
constexpr int kLabelLevels = 4;
constexpr double kLabelHeight = 13;
constexpr double kMarkerHalfWidth = 4;
struct LabelWish {
  double x = 0, y = 0, width = 0;
  double strength = 0;  // the deviation
};
struct PlacedLabel {
  size_t wish = 0;  // into the wishes
  int level = 0;    // 0: right above the marker
  double left = 0, right = 0, top = 0, bottom = 0;
};
std::vector<PlacedLabel> PlacePeakLabels(const std::vector<LabelWish>& wishes, double ceiling);

// A step between axis labels: 1, 2 or 5 times a power of ten, giving about
// `ticks` steps over `span`.
double NiceStep(double span, int ticks);

}  // namespace refyears::report
