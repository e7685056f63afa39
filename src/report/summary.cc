/*
 * Builds the plain-text summary line by line: totals, the range used, then up to five peaks by
 * falling deviation, each with its first listed work if it has one. It needs a series with at
 * least one row, and peaks whose index points at a row with a deviation, since both are read
 * unchecked.
 */
#include "report/summary.h"

#include <algorithm>

#include "report/escape.h"

namespace refyears::report {

namespace {

std::string Shorten(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t cut = bytes;
  // text[cut] is the first byte dropped. If it continues a character, the cut moves back to that
  // character's first byte: with a two-byte character at 119 and 120, a limit of 120 becomes 119.
  // The dots come on top of the limit.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;  // whole characters
  return text.substr(0, cut) + "...";
}

// "1 cited work", "2 cited works".
std::string Counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string Summary(const ReportData& data, const std::string& page) {
  std::string out;
  out += "Papers: " + std::to_string(data.papers) + "\n";
  out += "Cited references: " + std::to_string(data.cited_rows) + " (" +
         std::to_string(data.without_year) + " without a year)\n";
  out += "Years of the series: " + std::to_string(data.series.size()) + " (" +
         std::to_string(data.series.front().year) + "-" + std::to_string(data.series.back().year) +
         ")\n";
  out += "Range used: " + std::to_string(data.first) + "-" + std::to_string(data.last) + ", " +
         Counted(data.RangeNcr(), "cited reference", "cited references") + ", " +
         Counted(data.works, "cited work", "cited works") + " (matching: " + data.match_mode +
         ")\n";
  std::vector<const LocalMaximum*> peaks;
  for (const LocalMaximum& m : data.maxima) {
    if (m.peak) peaks.push_back(&m);
  }
  // Stable, so peaks of equal deviation keep their order in data.maxima.
  std::stable_sort(peaks.begin(), peaks.end(), [&](const LocalMaximum* a, const LocalMaximum* b) {
    return *data.series[a->index].deviation > *data.series[b->index].deviation;
  });
  if (peaks.empty()) {
    out += "Peaks: none in the range\n";
  } else {
    out += "Strongest peaks (year, cited references, deviation, leading work):\n";
    for (size_t i = 0; i < peaks.size() && i < 5; ++i) {
      const YearRow& row = data.series[peaks[i]->index];
      out += "  " + std::to_string(row.year) + "  " + std::to_string(row.ncr) + "  +" +
             std::to_string(*row.deviation);
      const auto it = data.top_works.find(row.year);
      if (it != data.top_works.end() && !it->second.empty()) {
        std::string label = ValidUtf8(it->second.front().label);
        // A line break or tab in a label would break up the peak's single line, so these become
        // spaces.
        std::replace_if(
            label.begin(), label.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; },
            ' ');
        out += "  " + Shorten(label, 120) + " (" + std::to_string(it->second.front().ncr) + ")";
      }
      out += "\n";
    }
  }
  out += "Report: " + page + "\n";
  return out;
}

}  // namespace refyears::report
