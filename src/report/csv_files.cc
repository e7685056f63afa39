#include "report/csv_files.h"

#include <cstdio>

#include "report/escape.h"

namespace refyears::report {

namespace {

constexpr char kEnd[] = "\r\n";

std::string Optional(const std::optional<int64_t>& value) {
  return value ? std::to_string(*value) : "";
}

std::string Share(uint64_t part, uint64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f",
                whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

std::string Text(std::string_view text) { return CsvField(ValidUtf8(text)); }

// The middle of the five-year window, and the window's sum, of series row k.
uint64_t WindowSum(const std::vector<YearRow>& series, size_t k) {
  uint64_t sum = 0;
  for (size_t j = k - 2; j <= k + 2; ++j) sum += j < series.size() ? series[j].ncr : 0;
  return sum;
}

std::string TopWorkOf(const ReportData& data, int year, uint64_t* ncr) {
  const auto it = data.top_works.find(year);
  if (it == data.top_works.end() || it->second.empty()) return "";
  *ncr = it->second.front().ncr;
  return it->second.front().label;
}

}  // namespace

const char kCitedWorksHeader[] = "work,rpy,n_cr,perc_yr,perc_all,n_pyears,label\r\n";
const char kWorkMembersHeader[] = "work,text,ncr,rule\r\n";

std::string FormatHalves(int64_t halves) {
  return std::to_string(halves / 2) + (halves % 2 != 0 ? ".5" : "");
}

std::string SeriesCsv(const ReportData& data) {
  std::string out =
      "year,ncr,median5,deviation,in_range,count_percentile,deviation_percentile,peak";
  out += kEnd;
  for (size_t k = 0; k < data.series.size(); ++k) {
    const YearRow& row = data.series[k];
    const LocalMaximum* m = data.MaximumAt(k);
    out += std::to_string(row.year) + "," + std::to_string(row.ncr) + ",";
    if (row.deviation) out += std::to_string(static_cast<int64_t>(row.ncr) - *row.deviation);
    out += "," + Optional(row.deviation) + "," + (row.in_range ? "1" : "0") + ",";
    if (data.count_percentile[k]) out += FormatHundredths(*data.count_percentile[k]);
    out += ",";
    if (data.deviation_percentile[k]) out += FormatHundredths(*data.deviation_percentile[k]);
    out += ",";
    out += m != nullptr && m->peak ? "1" : "0";
    out += kEnd;
  }
  return out;
}

std::string GraphCsv(const ReportData& data) {
  std::string out = "\"Year\",\"NCR\",\"Median-5\",\"AVG\"";
  out += kEnd;
  for (size_t k = 0; k < data.series.size(); ++k) {
    const YearRow& row = data.series[k];
    if (!row.in_range) continue;
    out += "\"" + std::to_string(row.year) + "\",\"" + std::to_string(row.ncr) + "\",\"" +
           Optional(row.deviation) + "\",\"";
    if (row.deviation) {
      // ncr - sum / 5, exact in tenths.
      const int64_t tenths =
          2 * (5 * static_cast<int64_t>(row.ncr) - static_cast<int64_t>(WindowSum(data.series, k)));
      const int64_t magnitude = tenths < 0 ? -tenths : tenths;
      out += (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
             std::to_string(magnitude % 10);
    }
    out += "\"";
    out += kEnd;
  }
  return out;
}

std::string PeaksCsv(const ReportData& data) {
  std::string out = "year,ncr,deviation,peak,outer_fence,top10,top_work,top_work_ncr";
  out += kEnd;
  for (const LocalMaximum& m : data.maxima) {
    const YearRow& row = data.series[m.index];
    uint64_t top_ncr = 0;
    const std::string top = TopWorkOf(data, row.year, &top_ncr);
    out += std::to_string(row.year) + "," + std::to_string(row.ncr) + "," +
           Optional(row.deviation) + "," + (m.peak ? "1" : "0") + "," +
           (m.outer_fence ? "1" : "0") + "," + (m.top10 ? "1" : "0") + "," + Text(top) + "," +
           (top.empty() ? "" : std::to_string(top_ncr));
    out += kEnd;
  }
  return out;
}

std::string MultiRpysCsv(const ReportData& data) {
  std::string out = "py,rpy,ncr,deviation,rank";
  out += kEnd;
  for (const MultiRow& row : data.multi) {
    for (const MultiCell& cell : row.cells) {
      out += std::to_string(row.py) + "," + std::to_string(cell.rpy) + "," +
             std::to_string(cell.ncr) + "," + Optional(cell.deviation) + "," +
             (cell.rank_halves ? FormatHalves(*cell.rank_halves) : "");
      out += kEnd;
    }
  }
  return out;
}

std::string CitedWorksRows(const std::vector<CitedWork>& works, uint64_t year_ncr,
                           uint64_t all_ncr) {
  std::string out;
  for (const CitedWork& w : works) {
    out += w.id + "," + std::to_string(w.rpy) + "," + std::to_string(w.ncr) + "," +
           Share(w.ncr, year_ncr) + "," + Share(w.ncr, all_ncr) + "," + std::to_string(w.pyears) +
           "," + Text(w.label);
    out += kEnd;
  }
  return out;
}

std::string WorkMembersRows(const std::vector<CitedWork>& works) {
  std::string out;
  for (const CitedWork& w : works) {
    for (const WorkMember& m : w.members) {
      out += w.id + "," + Text(m.text) + "," + std::to_string(m.ncr) + "," + Text(m.rule);
      out += kEnd;
    }
  }
  return out;
}

}  // namespace refyears::report
