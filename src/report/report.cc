#include "report/report.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <unordered_set>

#include "report/csv_files.h"
#include "report/figures.h"
#include "report/html_page.h"
#include "report/output_file.h"
#include "report/page_context.h"
#include "report/report_folder.h"
#include "report/run_tables.h"
#include "report/summary.h"
#include "report/tables.h"
#include "report/unmatched_decisions.h"
#include "report/works_pass.h"

namespace refyears::report {

namespace {

const char* ModeName(match::Mode mode) {
  switch (mode) {
    case match::Mode::kNone:
      return "none";
    case match::Mode::kExact:
      return "exact";
    case match::Mode::kVariants:
      return "variants";
  }
  return "variants";
}

void SetPercentiles(ReportData& data) {
  const size_t n = data.series.size();
  data.count_percentile.assign(n, std::nullopt);
  data.deviation_percentile.assign(n, std::nullopt);
  std::vector<size_t> in_range, with_deviation;
  std::vector<int64_t> counts, deviations;
  for (size_t k = 0; k < n; ++k) {
    const YearRow& row = data.series[k];
    if (!row.in_range) continue;
    in_range.push_back(k);
    counts.push_back(static_cast<int64_t>(row.ncr));
    if (row.deviation) {
      with_deviation.push_back(k);
      deviations.push_back(*row.deviation);
    }
  }
  const auto by_count = PercentileHundredths(counts);
  for (size_t i = 0; i < in_range.size(); ++i) data.count_percentile[in_range[i]] = by_count[i];
  const auto by_deviation = PercentileHundredths(deviations);
  for (size_t i = 0; i < with_deviation.size(); ++i) {
    data.deviation_percentile[with_deviation[i]] = by_deviation[i];
  }
}

// The analysis of the years, from the counts of cr and the papers citing
// each year: the series with its range, percentiles and peaks, and the
// Multi-RPYS rows with the papers of each citing year.
void AnalyseYears(const Options& options, const CitedCounts& counts,
                  const std::map<int, uint64_t>& citing_papers, const CitingYears& citing,
                  int range_first, int range_last, ReportData& data) {
  data.papers = citing.papers();
  data.cited_rows = counts.rows;
  data.without_year = counts.without_year;
  data.match_mode = ModeName(options.match);
  data.top = options.top;
  data.series = BuildSeries(counts.per_year);
  SetDeviations(data.series);
  data.first = std::max(range_first, data.series.front().year);
  data.last = std::min(range_last, data.series.back().year);
  for (YearRow& row : data.series) row.in_range = row.year >= data.first && row.year <= data.last;
  SetPercentiles(data);
  PeakRule rule;
  rule.newest_citing_year =
      counts.by_citing_year.empty() ? 0 : counts.by_citing_year.rbegin()->first;
  rule.young_years = options.young_peaks;
  rule.citing_papers = &citing_papers;
  data.fences = FencesOf(data.series, rule);
  data.maxima = FindLocalMaxima(data.series, data.fences, rule);
  data.peak_rule = rule;
  data.multi = BuildMultiRpys(data.series, counts.by_citing_year);
  for (MultiRow& row : data.multi) {
    const auto it = citing.per_year().find(row.py);
    row.papers = it == citing.per_year().end() ? 0 : it->second;
  }
}

// The files besides the works' and the figures.
bool WriteFiles(const ReportData& data, const std::string& dir, std::string* error) {
  return WriteWholeFile(dir + "/rpys_series.csv", SeriesCsv(data), error) &&
         WriteWholeFile(dir + "/graph.csv", GraphCsv(data), error) &&
         WriteWholeFile(dir + "/peaks.csv", PeaksCsv(data), error) &&
         WriteWholeFile(dir + "/multi_rpys.csv", MultiRpysCsv(data), error) &&
         WriteWholeFile(dir + "/index.html", HtmlPage(data), error);
}

std::string NoReferences(uint64_t rows) {
  const std::string what = rows == 0 ? "cr.dbf holds no cited references"
                           : rows == 1
                               ? "the one cited reference in cr.dbf shows no publication year"
                               : "none of the " + std::to_string(rows) +
                                     " cited references in cr.dbf shows a publication year";
  return what +
         ", so there is nothing to analyse.\n"
         "This usually happens when the export had no References field: export from Scopus "
         "with the references included, or bring a newer export (Scopus CSV, current Scopus "
         "RIS, Web of Science) into the classic RIS form with refyears-convert and run "
         "refyears on it again.";
}

}  // namespace

int RunReport(const Options& options, std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& message) {
    err << "refyears-report: " << message << "\n";
    return 1;
  };
  std::string error;
  // The tables of a run, all needed.
  std::vector<std::string> missing;
  for (const char* table : {"cr.dbf", "ti.dbf", "rpys.dbf", "median.dbf"}) {
    struct stat info;
    if (stat(table, &info) != 0) missing.push_back(table);
  }
  if (!missing.empty()) {
    std::string list;
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    return fail("no tables of a run in this folder (missing: " + list +
                "); run refyears on scopus.ris here first");
  }
  // Tables cut, of a failed or stopped run, or of different runs are named
  // before anything is read from them.
  if (!CheckRunTables(&error)) return fail(error);

  match::Decisions decisions;
  if (!options.merges.empty() && !match::LoadDecisions(options.merges, &decisions, &error)) {
    return fail(error);
  }

  CitingYears citing;
  if (!ReadCitingYears("ti.dbf", &citing, &error)) return fail(error);
  if (!decisions.empty()) {
    std::unordered_set<std::string> found;
    if (!FindDecisionTexts(decisions, citing, &found, &error)) return fail(error);
    err << UnmatchedDecisionWarnings(options.merges, decisions, found);
  }
  // The run's year series plans the pass over cr and gives the range's bounds.
  std::map<int, uint64_t> stored;
  if (!ReadSeriesTable("rpys.dbf", &stored, &error)) return fail(error);
  std::map<int, uint64_t> planned;
  for (const auto& [year, n] : stored) {
    if (n > 0 && year > 0) planned[year] = n;
  }
  if (planned.empty()) {
    // Said from cr itself, which may hold rows without a year.
    CitedCounts counts;
    if (!CountCited("cr.dbf", citing, &counts, &error)) return fail(error);
    if (!SameCounts(stored, counts.per_year, &error)) return fail(error);
    return fail(NoReferences(counts.rows));
  }
  std::optional<std::pair<int, int>> median_range;
  if (!ReadRange("median.dbf", stored, &median_range, &error)) return fail(error);
  const int planned_first = planned.begin()->first / 100 * 100;
  const int planned_last = planned.rbegin()->first;
  int first = median_range ? median_range->first : planned_first;
  int last = median_range ? median_range->second : planned_last;
  if (options.from) first = *options.from;
  if (options.to) last = *options.to;
  if (!median_range && !(options.from && options.to)) {
    err << "refyears-report: median.dbf holds no year: the range given to refyears held none "
           "(its first year after its last, or no cited year in it); the report uses "
        << std::max(first, planned_first) << "-" << std::min(last, planned_last)
        << " instead (--from and --to choose others)\n";
  }
  const int range_first = std::max(first, planned_first), range_last = std::min(last, planned_last);
  if (range_first > range_last) {
    return fail("the range " + std::to_string(first) + "-" + std::to_string(last) +
                " holds no year of the series " + std::to_string(planned_first) + "-" +
                std::to_string(planned_last) + "; choose another with --from and --to");
  }

  // The report is written in a folder beside its own and put in its place
  // once it is whole; until then the earlier report stays as it was.
  ReportFolder folder;
  if (!folder.Begin(options.out, &error)) return fail(error);

  // The one pass over cr: the counts, and the works of the range. The
  // years are analysed and the figures drawn as soon as cr is counted, while
  // the works are grouped.
  ReportData data;
  WorksPassResult pass;
  FigureDrawing figures;  // after what it may read: its threads end first
  WorksPassInput works;
  works.cr_path = "cr.dbf";
  works.out_dir = folder.path();
  works.mode = options.match;
  works.decisions = &decisions;
  works.citing = &citing;
  works.planned_rows = &planned;
  works.first = range_first;
  works.last = range_last;
  works.top = options.top;
  works.on_counted = [&](const WorksPassResult& counted, std::string* e) {
    const CitedCounts& counts = counted.counts;
    if (counts.per_year.empty()) {
      *e = NoReferences(counts.rows);
      return false;
    }
    if (!SameCounts(stored, counts.per_year, e)) return false;
    AnalyseYears(options, counts, counted.citing_papers, citing, range_first, range_last, data);
    auto analysis = std::make_shared<ReportData>(data);
    analysis->peak_rule.citing_papers = nullptr;  // the figures need the peaks found, not the rule
    figures.Start(std::move(analysis), folder.path());
    return true;
  };
  if (!WriteWorks(works, &pass, &error)) return fail(error);
  data.works = pass.works;
  data.top_works = std::move(pass.top_works);
  if (!AddPageContext(options, citing, pass.page, &data, &error)) return fail(error);
  if (!WriteFiles(data, folder.path(), &error)) return fail(error);
  if (!figures.Finish(&error)) return fail(error);
  std::string warning;
  if (!folder.Commit(&error, &warning)) return fail(error);
  if (!warning.empty()) err << "refyears-report: warning: " << warning << "\n";

  out << Summary(data, options.out + "/index.html");
  return 0;
}

}  // namespace refyears::report
