#include "report/works_pass.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/file.h"
#include "report/csv_files.h"
#include "report/output_file.h"
#include "report/spill.h"
#include "report/works.h"

namespace refyears::report {

namespace {

// Bytes one row of a group of years takes while the group is read: its text
// (the longest the cr field holds, since the plan is made before the texts
// are seen) and its place in the year's buffer.
constexpr uint64_t kRowCost = 254 + 16;

// Threads that group years side by side (the main thread writes).
constexpr size_t kThreads = 8;

// Rows of the years being grouped or waiting to be written, at most (the year
// next to be written always goes ahead): each takes about 600 bytes while its
// works are grouped and their rows formatted.
constexpr uint64_t kRowsInFlight = 96 * 1024;

struct Outputs {
  OutputFile works, members;
};

// Groups the works of each year held in `years` on a few threads (the years
// are independent; MatchYear is a pure function of its arguments) and writes
// them in year order as they are done. The years being grouped or waiting to
// be written hold at most kRowsInFlight rows, so finished rows never pile up.
void WriteYears(std::map<int, YearTexts>& years, const WorkGrouper& grouper, uint64_t all_ncr,
                int top, Outputs& out, WorksPassResult* result) {
  struct Done {
    bool ready = false;
    std::string works, members;
    std::vector<TopWork> top;
    uint64_t count = 0;
  };
  std::vector<std::pair<int, YearTexts*>> list;
  for (auto& [year, texts] : years) list.emplace_back(year, &texts);
  const size_t threads =
      std::min<size_t>({kThreads, std::max(1u, std::thread::hardware_concurrency()), list.size()});
  std::vector<uint64_t> rows_of;
  for (const auto& [year, texts] : list) rows_of.push_back(texts->rows());
  std::vector<Done> done(list.size());
  std::mutex mutex;
  std::condition_variable changed;
  size_t written = 0;
  uint64_t in_flight = 0;  // rows of the years started and not yet written
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < list.size();) {
      YearTexts& texts = *list[i].second;
      const uint64_t year_ncr = rows_of[i];
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return i == written || in_flight + year_ncr <= kRowsInFlight; });
        in_flight += year_ncr;
      }
      Done d;
      {
        const YearWorks works = grouper.Group(list[i].first, texts);
        texts = YearTexts();
        d.count = works.works.size();
        AppendCitedWorksRows(d.works, works, year_ncr, all_ncr);
        AppendWorkMembersRows(d.members, works);
        for (size_t w = 0; w < works.works.size() && w < static_cast<size_t>(top); ++w) {
          d.top.push_back({works.Label(w), works.works[w].ncr});
        }
      }
      d.ready = true;
      std::lock_guard<std::mutex> lock(mutex);
      done[i] = std::move(d);
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  if (threads <= 1) work();
  for (size_t i = 0; i < list.size(); ++i) {
    Done d;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return done[i].ready; });
      d = std::move(done[i]);
    }
    out.works.Write(d.works);
    out.members.Write(d.members);
    result->works += d.count;
    result->top_works[list[i].first] = std::move(d.top);
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++written;
      in_flight -= rows_of[i];
      changed.notify_all();
    }
  }
  for (std::thread& t : pool) t.join();
  years.clear();
}

uint64_t AllNcr(const CitedCounts& counts) {
  uint64_t n = 0;
  for (const auto& [year, rows] : counts.per_year) n += rows;
  return n;
}

}  // namespace

bool WriteWorks(const WorksPassInput& input, WorksPassResult* result, std::string* error) {
  Outputs out;
  if (!out.works.Open(input.out_dir + "/cited_works.csv", error) ||
      !out.members.Open(input.out_dir + "/work_members.csv", error)) {
    return false;
  }
  out.works.Write(kCitedWorksHeader);
  out.members.Write(kWorkMembersHeader);
  CitedCounts& counts = result->counts;
  auto in_range = [&](int rpy) { return rpy != 0 && rpy >= input.first && rpy <= input.last; };

  // The cited years of the range, in groups that fit the budget.
  std::vector<int> group_of(10000, 0);
  int groups = 1;
  uint64_t group_cost = 0;
  for (const auto& [year, n] : *input.planned_rows) {
    if (!in_range(year) || year >= 10000) continue;
    const uint64_t cost = n * kRowCost;
    if (group_cost > 0 && group_cost + cost > input.budget_bytes) {
      ++groups;
      group_cost = 0;
    }
    group_of[year] = groups - 1;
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

  if (groups == 1) {  // everything at once: one pass, nothing spilled
    std::map<int, YearTexts> years = texts_of_group(0);
    if (!VisitCited(
            input.cr_path, *input.citing,
            [&](int rpy, std::string_view text, int py) {
              counts.Add(rpy, py);
              if (in_range(rpy)) years[rpy].Add(text, py);
            },
            error)) {
      return false;
    }
    WriteYears(years, grouper, AllNcr(counts), input.top, out, result);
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
    bool ok = VisitCited(
        input.cr_path, *input.citing,
        [&](int rpy, std::string_view text, int py) {
          counts.Add(rpy, py);
          if (in_range(rpy)) spills[group_of[rpy]].Add(rpy, py, text);
        },
        error);
    for (SpillWriter& spill : spills) ok = spill.Close(error) && ok;
    if (!ok) {
      remove_spills();
      return false;
    }
  }
  const uint64_t all_ncr = AllNcr(counts);
  for (int g = 0; g < groups; ++g) {
    std::map<int, YearTexts> years = texts_of_group(g);
    const bool ok = ReadSpill(
        paths[g], [&](int rpy, int py, std::string_view text) { years[rpy].Add(text, py); }, error);
    RemoveFile(paths[g]);
    if (!ok) {
      remove_spills();
      return false;
    }
    WriteYears(years, grouper, all_ncr, input.top, out, result);
  }
  return out.works.Close(error) && out.members.Close(error);
}

}  // namespace refyears::report
