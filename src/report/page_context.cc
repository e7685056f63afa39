/*
 * Completes the report data after the year analysis. PageGatherer::Finish has to fill data->page
 * first, since the newest citing year it finds decides which cited years count as the latest. The
 * peaks are then searched a second time without those years.
 */
#include "report/page_context.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace refyears::report {

std::string TableDate(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "";
  unsigned char head[4] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got != sizeof head || head[2] < 1 || head[2] > 12 || head[3] < 1 || head[3] > 31) return "";
  char text[16];
  // The year byte counts from 1900, so 124 gives 2024.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + head[1], head[2], head[3]);
  return text;
}

std::string DataSetName(const std::string& title, const std::string& cwd) {
  if (!title.empty()) return title;
  std::filesystem::path folder(cwd);
  // A path ending in a slash has an empty last part: "/data/run/" becomes "/data/run" and yields
  // "run".
  while (!folder.empty() && folder.filename().empty() && folder != folder.root_path()) {
    folder = folder.parent_path();
  }
  const std::string name = folder.filename().string();
  return name.empty() ? "refyears report" : name;
}

bool AddPageContext(const Options& options, const CitingYears& citing, PageGatherer& page,
                    ReportData* data, std::string* error) {
  if (!page.Finish("ti.dbf", citing, &data->page, error)) return false;

  char cwd[4096];
  data->title = DataSetName(options.title, getcwd(cwd, sizeof cwd) ? cwd : "");
  data->run_date = TableDate("rpys.dbf");

  // The range without its latest years: the peaks as the rule finds them there.
  const int newest = data->page.newest_citing_year;
  // With 2024 as the newest year, 2022 and later are left out; if the range ends in 2021 this is 0
  // and nothing is.
  data->latest_from = newest > 0 && newest - 2 <= data->last ? newest - 2 : 0;
  if (data->latest_from > 0) {
    // Working on a copy keeps the flags of data->series, and its positions still match the indexes
    // in the maxima.
    std::vector<YearRow> series = data->series;
    for (YearRow& row : series) row.in_range = row.in_range && row.year < data->latest_from;
    data->maxima_without_latest =
        FindLocalMaxima(series, FencesOf(series, data->peak_rule), data->peak_rule);
  } else {
    data->maxima_without_latest = data->maxima;
  }
  return true;
}

}  // namespace refyears::report
