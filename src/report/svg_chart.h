// The pictures of the report as SVG: the spectrogram (cited references per
// year as bars, the deviation from the five-year median as a line, peaks
// marked) and the Multi-RPYS heat map. Text stays text.
#pragma once

#include <string>

#include "report/report_data.h"

namespace refyears::report {

struct SvgOptions {
  bool standalone = true;    // an .svg file (XML declaration, xmlns) or inline in the page
  bool interactive = false;  // each year a focusable group for the page's details
};

std::string SpectrogramSvg(const ReportData& data, const SvgOptions& options);
std::string HeatMapSvg(const ReportData& data, const SvgOptions& options);

// A step between axis labels: 1, 2 or 5 times a power of ten, giving about
// `ticks` steps over `span`.
double NiceStep(double span, int ticks);

}  // namespace refyears::report
