/*
 * Turns the report's computed data into CSV text held in strings. The functions that take
 * ReportData return a complete file with its header, while the cited-works and members functions
 * append one year's rows at a time, so their headers stand apart as constants. Shares and the
 * deviation from the mean are worked out in integers, so their digits do not depend on
 * floating-point rounding, and a missing value becomes an empty field.
 */
#include "report/csv_files.h"

#include <charconv>
#include <cstdio>

#include "report/escape.h"

namespace refyears::report {

namespace {

constexpr char kEnd[] = "\r\n";

std::string Optional(const std::optional<int64_t>& value) {
  return value ? std::to_string(*value) : "";
}

void AppendNumber(std::string& out, uint64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// "<year>-<n>", n counted from 1.
void AppendWorkId(std::string& out, const std::string& rpy, size_t work) {
  out += rpy;
  out += '-';
  AppendNumber(out, work + 1);
}

// part / whole with six decimals, rounded half up, exact in integers.
void AppendShare(std::string& out, uint64_t part, uint64_t whole) {
  // Adding whole before dividing by twice whole rounds a half up: 2 of 3 gives 4,000,003 / 6 =
  // 666667, printed as 0.666667. A whole of 0 gives 0.000000 instead of a division by zero. The
  // product fits 64 bits while part stays below about 9.2e12.
  const uint64_t millionths = whole == 0 ? 0 : (part * 2'000'000 + whole) / (2 * whole);
  AppendNumber(out, millionths / 1'000'000);
  char fraction[8] = {'.'};
  uint64_t rest = millionths % 1'000'000;
  // Filled from the right so that leading zeros stay: 1234 millionths become ".001234".
  for (int i = 6; i >= 1; --i, rest /= 10) fraction[i] = static_cast<char>('0' + rest % 10);
  out.append(fraction, 7);
}

std::string Text(std::string_view text) {
  std::string out;
  AppendCsvText(out, text);
  return out;
}

// The middle of the five-year window, and the window's sum, of series row k.
uint64_t WindowSum(const std::vector<YearRow>& series, size_t k) {
  uint64_t sum = 0;
  for (size_t j = k - 2; j <= k + 2; ++j) sum += j < series.size() ? series[j].ncr : 0;
  return sum;
}

// Leaves *ncr untouched when the year has no works, so the caller sets it beforehand and goes by
// the empty label.
std::string TopWorkOf(const ReportData& data, int year, uint64_t* ncr) {
  const auto it = data.top_works.find(year);
  if (it == data.top_works.end() || it->second.empty()) return "";
  // The leading work; a year of placeholders alone names them.
  *ncr = it->second.front().ncr;
  return it->second.front().label;
}

}  // namespace

// The column order must match AppendCitedWorksRows, which writes its fields by position.
const char kCitedWorksHeader[] =
    "work,rpy,n_cr,perc_yr,perc_all,n_pyears,perc_pyears,cp_in,cp_ex,n_top50,n_top25,n_top10,"
    "sequence,type,label\r\n";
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
    // The median is recovered as count minus deviation: 12 with a deviation of 5 gives 7.
    if (row.deviation) out += std::to_string(static_cast<int64_t>(row.ncr) - *row.deviation);
    out += "," + Optional(row.deviation) + "," + (row.in_range ? "1" : "0") + ",";
    // Both percentile vectors are indexed like the series and must be as long as it.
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
    // Skips the row in the output only: k still indexes the full series, so the mean for a year at
    // the edge of the range takes in neighbours outside it.
    if (!row.in_range) continue;
    out += "\"" + std::to_string(row.year) + "\",\"" + std::to_string(row.ncr) + "\",\"" +
           Optional(row.deviation) + "\",\"";
    if (row.deviation) {
      // ncr - sum / 5, exact in tenths.
      const int64_t tenths =
          2 * (5 * static_cast<int64_t>(row.ncr) - static_cast<int64_t>(WindowSum(data.series, k)));
      // The sign is written apart, since -6 / 10 is 0 and would lose it: a count of 7 in a window
      // summing to 38 gives 2 * (35 - 38) = -6 tenths, "-0.6".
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

void AppendCitedWorksRows(std::string& out, const YearWorks& year, uint64_t year_ncr,
                          uint64_t all_ncr, CitingSpan span, std::vector<size_t>* row_ends) {
  const std::string rpy = std::to_string(year.rpy);
  YearIndicators indicators(year, span);
  WorkIndicators more;
  for (size_t w = 0; w < year.works.size(); ++w) {
    const YearWorks::Work& work = year.works[w];
    indicators.Of(w, &more);
    AppendWorkId(out, rpy, w);
    out += ',';
    out += rpy;
    out += ',';
    AppendNumber(out, work.ncr);
    out += ',';
    AppendShare(out, work.ncr, year_ncr);
    out += ',';
    AppendShare(out, work.ncr, all_ncr);
    out += ',';
    AppendNumber(out, work.pyears);
    out += ',';
    // The placeholder row keeps its counts and shares but leaves the eight columns from
    // perc_pyears to type empty, so that the label still lands in column 15.
    if (w == year.placeholders) {
      out += ",,,,,,,,";  // no work: no indicators
    } else {
      AppendShare(out, more.n_pyears, more.pyears_of_year);
      out += ',';
      AppendShare(out, more.works_at_most, more.works_of_year);
      out += ',';
      AppendShare(out, more.works_below, more.works_of_year);
      for (const uint32_t n : {more.n_top50, more.n_top25, more.n_top10}) {
        out += ',';
        AppendNumber(out, n);
      }
      out += ',';
      // sequence and type go out without quoting, so neither may hold a comma, a quote or a line
      // end.
      out += more.sequence;
      out += ',';
      out += more.type;
      out += ',';
    }
    AppendCsvText(out, year.Label(w));
    out += kEnd;
    // Counted from the start of out, including text it held before the call; the vector is added
    // to, not cleared.
    if (row_ends != nullptr) row_ends->push_back(out.size());
  }
}

void AppendWorkMembersRows(std::string& out, const YearWorks& year) {
  const std::string rpy = std::to_string(year.rpy);
  for (size_t w = 0; w < year.works.size(); ++w) {
    const YearWorks::Work& work = year.works[w];
    for (uint32_t m = 0; m < work.members; ++m) {
      // The members of a work stand side by side in member_order from first_member on. Each entry
      // indexes both texts and memberships, so those two must stay parallel.
      const uint32_t text = year.member_order[work.first_member + m];
      AppendWorkId(out, rpy, w);
      out += ',';
      AppendCsvText(out, year.texts[text].text);
      out += ',';
      AppendNumber(out, year.texts[text].ncr);
      out += ',';
      AppendCsvText(out, year.memberships[text].rule);
      out += kEnd;
    }
  }
}

}  // namespace refyears::report
