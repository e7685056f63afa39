#include "report/works_pass.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "report/csv_files.h"
#include "report/spill.h"
#include "report/works.h"
#include "report/year_pipeline.h"

namespace refyears::report {

namespace {

// Bytes one row of a group of years takes while the group is read: its text
// (the longest the cr field holds, since the plan is made before the texts
// are seen) and its place in the year's buffer.
constexpr uint64_t kRowCost = 254 + 24;

// Rows of the years read ahead, being grouped or waiting to be written, at
// most: each takes up to about 1 KB while its works are grouped and their rows
// formatted (more with --match none, whose keys are the whole texts), so the
// cap keeps them near 200 MB (a measured peak of 195 MiB at 10 million).
constexpr uint64_t kRowsInFlight = 256 * 1024;

// The distinct papers citing each year: the rows of one paper follow each
// other in cr, so a paper is new to a year when it differs from the year's last.
class CitingPapers {
 public:
  void Add(int rpy, std::string_view nr) {
    if (rpy <= 0 || rpy >= kYears) return;
    if (last_.empty()) last_.resize(kYears);
    if (count_.empty()) count_.assign(kYears, 0);
    std::string& last = last_[rpy];
    if (count_[rpy] > 0 && last == nr) return;
    last.assign(nr);
    ++count_[rpy];
  }
  std::map<int, uint64_t> PerYear() const {
    std::map<int, uint64_t> out;
    for (int y = 0; y < static_cast<int>(count_.size()); ++y) {
      if (count_[y] > 0) out[y] = count_[y];
    }
    return out;
  }

 private:
  static constexpr int kYears = 10000;
  std::vector<std::string> last_;
  std::vector<uint64_t> count_;
};

uint64_t AllNcr(const CitedCounts& counts) {
  uint64_t n = 0;
  for (const auto& [year, rows] : counts.per_year) n += rows;
  return n;
}

// The citing years of the references counted.
CitingSpan SpanOf(const CitedCounts& counts) {
  CitingSpan span;
  for (const auto& [py, cited] : counts.by_citing_year) {
    if (py <= 0) continue;
    if (span.last < span.first) span.first = py;
    span.last = py;
  }
  return span;
}

bool Counted(const WorksPassInput& input, const WorksPassResult& result, std::string* error) {
  return !input.on_counted || input.on_counted(result, error);
}

}  // namespace

bool WriteWorks(const WorksPassInput& input, WorksPassResult* result, std::string* error) {
  WorksOutputs out;
  if (!out.works.Open(input.out_dir + "/cited_works.csv", error) ||
      !out.members.Open(input.out_dir + "/work_members.csv", error)) {
    return false;
  }
  out.works.Write(kCitedWorksHeader);
  out.members.Write(kWorkMembersHeader);
  CitedTally counts;
  result->page = PageGatherer(input.page_limits);
  auto in_range = [&](int rpy) { return rpy != 0 && rpy >= input.first && rpy <= input.last; };

  // The cited years of the range, in groups that fit the budget.
  std::vector<int> group_of(10000, 0);
  int groups = 1;
  uint64_t group_cost = 0;
  std::vector<uint64_t> group_rows(1, 0);  // planned rows per group
  for (const auto& [year, n] : *input.planned_rows) {
    if (!in_range(year) || year >= 10000) continue;
    const uint64_t cost = n * kRowCost;
    if (group_cost > 0 && group_cost + cost > input.budget_bytes) {
      ++groups;
      group_cost = 0;
      group_rows.push_back(0);
    }
    group_of[year] = groups - 1;
    group_rows.back() += n;
    group_cost += cost;
  }
  // The texts of the years of one group, sized as planned.
  auto texts_of_group = [&](int group) {
    std::map<int, YearTexts> years;
    for (const auto& [year, n] : *input.planned_rows) {
      if (in_range(year) && year < 10000 && group_of[year] == group)
        years[year].Reserve(n, n * 160);
    }
    return years;
  };
  const WorkGrouper grouper(input.mode, *input.decisions);
  CitingPapers papers;

  if (groups == 1) {  // everything at once: one pass, nothing spilled
    std::map<int, YearTexts> years = texts_of_group(0);
    if (!VisitCitedPapers(
            input.cr_path, *input.citing,
            [&](const CitedRow& row) {
              counts.Add(row.rpy, row.py);
              papers.Add(row.rpy, row.nr);
              if (in_range(row.rpy)) years[row.rpy].Add(row.text, row.py, row.paper);
            },
            error)) {
      return false;
    }
    result->counts = counts.Counts();
    result->citing_papers = papers.PerYear();
    if (!Counted(input, *result, error)) return false;
    YearPipeline pipeline(grouper, AllNcr(result->counts), SpanOf(result->counts), input.top,
                          kRowsInFlight, out, result->page);
    pipeline.Add(std::move(years));
    pipeline.Finish(&result->works, &result->top_works);
    return out.works.Close(error) && out.members.Close(error);
  }

  // The pass sorts the references of the range into one temporary file per
  // group; then each group is grouped in memory on its own.
  std::vector<std::string> paths;
  for (int g = 0; g < groups; ++g) {
    paths.push_back(input.out_dir + "/.cited-years-" + std::to_string(g) + ".tmp");
  }
  auto remove_spills = [&] {
    for (const std::string& path : paths) RemoveFile(path);
  };
  {
    std::vector<SpillWriter> spills(groups);
    for (int g = 0; g < groups; ++g) {
      if (!spills[g].Open(paths[g], error)) {
        remove_spills();
        return false;
      }
    }
    bool ok = VisitCitedPapers(
        input.cr_path, *input.citing,
        [&](const CitedRow& row) {
          counts.Add(row.rpy, row.py);
          papers.Add(row.rpy, row.nr);
          if (in_range(row.rpy))
            spills[group_of[row.rpy]].Add(row.rpy, row.py, row.paper, row.text);
        },
        error);
    result->counts = counts.Counts();
    result->citing_papers = papers.PerYear();
    for (SpillWriter& spill : spills) ok = spill.Close(error) && ok;
    ok = ok && Counted(input, *result, error);
    if (!ok) {
      remove_spills();
      return false;
    }
  }
  // Each group is read back while the threads still group the years before it.
  YearPipeline pipeline(grouper, AllNcr(result->counts), SpanOf(result->counts), input.top,
                        kRowsInFlight, out, result->page);
  for (int g = 0; g < groups; ++g) {
    pipeline.WaitForRoom(group_rows[g]);
    std::map<int, YearTexts> years = texts_of_group(g);
    const bool ok = ReadSpill(
        paths[g],
        [&](int rpy, int py, uint64_t paper, std::string_view text) {
          years[rpy].Add(text, py, paper);
        },
        error);
    RemoveFile(paths[g]);
    if (!ok) {
      remove_spills();
      return false;
    }
    pipeline.Add(std::move(years));
  }
  pipeline.Finish(&result->works, &result->top_works);
  return out.works.Close(error) && out.members.Close(error);
}

}  // namespace refyears::report
