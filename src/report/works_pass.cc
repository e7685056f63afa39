#include "report/works_pass.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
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

// Bytes one row of a year may take while its works are grouped, besides its
// text held twice (as read, and as the matcher's input): its place in the
// buffer, its sort position, and its share of the matcher's answer and of
// the work.
constexpr uint64_t kRowOverhead = 150;

// Threads that group years side by side (the main thread writes).
constexpr size_t kThreads = 8;

struct Outputs {
  OutputFile works, members;
};

// Groups and writes the works of each year held in `years`, in year order.
// Groups the works of each year held in `years` on a few threads (the years
// are independent; MatchYear is a pure function of its arguments) and writes
// them in year order as they are done.
void WriteYears(std::map<int, YearTexts>& years, const WorkGrouper& grouper, uint64_t all_ncr,
                Outputs& out, ReportData* data) {
  struct Done {
    bool ready = false;
    std::string works, members;
    std::vector<TopWork> top;
    uint64_t count = 0;
  };
  std::vector<std::pair<int, YearTexts*>> list;
  for (auto& [year, texts] : years) list.emplace_back(year, &texts);
  std::vector<Done> done(list.size());
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < list.size();) {
      YearTexts& texts = *list[i].second;
      const uint64_t year_ncr = texts.rows();
      Done d;
      {
        const YearWorks works = grouper.Group(list[i].first, texts);
        texts = YearTexts();
        d.count = works.works.size();
        AppendCitedWorksRows(d.works, works, year_ncr, all_ncr);
        AppendWorkMembersRows(d.members, works);
        for (size_t w = 0; w < works.works.size() && w < static_cast<size_t>(data->top); ++w) {
          d.top.push_back({works.Label(w), works.works[w].ncr});
        }
      }
      d.ready = true;
      std::lock_guard<std::mutex> lock(mutex);
      done[i] = std::move(d);
      ready.notify_all();
    }
  };
  const size_t threads =
      std::min<size_t>({kThreads, std::max(1u, std::thread::hardware_concurrency()), list.size()});
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  if (threads <= 1) work();
  for (size_t i = 0; i < list.size(); ++i) {
    Done d;
    {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return done[i].ready; });
      d = std::move(done[i]);
    }
    out.works.Write(d.works);
    out.members.Write(d.members);
    data->works += d.count;
    data->top_works[list[i].first] = std::move(d.top);
  }
  for (std::thread& t : pool) t.join();
  years.clear();
}

}  // namespace

bool WriteWorks(const WorksPassInput& input, ReportData* data, std::string* error) {
  Outputs out;
  if (!out.works.Open(input.out_dir + "/cited_works.csv", error) ||
      !out.members.Open(input.out_dir + "/work_members.csv", error)) {
    return false;
  }
  out.works.Write(kCitedWorksHeader);
  out.members.Write(kWorkMembersHeader);

  uint64_t all_ncr = 0;
  for (const auto& [year, n] : input.counts->per_year) all_ncr += n;
  // The cited years of the range, in groups that fit the budget.
  std::vector<int> group_of(10000, -1);
  int groups = 0;
  uint64_t group_cost = 0;
  for (const auto& [year, n] : input.counts->per_year) {
    if (year < data->first || year > data->last) continue;
    const auto bytes = input.counts->bytes_per_year.find(year);
    const uint64_t cost =
        2 * (bytes == input.counts->bytes_per_year.end() ? 0 : bytes->second) + n * kRowOverhead;
    if (groups == 0 || group_cost + cost > input.budget_bytes) {
      ++groups;
      group_cost = 0;
    }
    group_of[year] = groups - 1;
    group_cost += cost;
  }
  const WorkGrouper grouper(input.mode, *input.decisions);

  // The texts of the years of one group, their indexes sized for their rows.
  auto texts_of_group = [&](int group) {
    std::map<int, YearTexts> years;
    for (const auto& [year, n] : input.counts->per_year) {
      if (year >= data->first && year <= data->last && group_of[year] == group) {
        const auto bytes = input.counts->bytes_per_year.find(year);
        years[year].Reserve(n, bytes == input.counts->bytes_per_year.end() ? 0 : bytes->second);
      }
    }
    return years;
  };
  if (groups <= 1) {  // everything at once: one pass, nothing spilled
    std::map<int, YearTexts> years = texts_of_group(0);
    if (!VisitCited(
            input.cr_path, data->first, data->last, *input.citing,
            [&](int rpy, std::string_view text, int py) { years[rpy].Add(text, py); }, error)) {
      return false;
    }
    WriteYears(years, grouper, all_ncr, out, data);
    return out.works.Close(error) && out.members.Close(error);
  }

  // One pass over cr that sorts the references into one temporary file per
  // group, then each group in memory on its own.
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
        input.cr_path, data->first, data->last, *input.citing,
        [&](int rpy, std::string_view text, int py) { spills[group_of[rpy]].Add(rpy, py, text); },
        error);
    for (SpillWriter& spill : spills) ok = spill.Close(error) && ok;
    if (!ok) {
      remove_spills();
      return false;
    }
  }
  for (int g = 0; g < groups; ++g) {
    std::map<int, YearTexts> years = texts_of_group(g);
    const bool ok = ReadSpill(
        paths[g], [&](int rpy, int py, std::string_view text) { years[rpy].Add(text, py); }, error);
    RemoveFile(paths[g]);
    if (!ok) {
      remove_spills();
      return false;
    }
    WriteYears(years, grouper, all_ncr, out, data);
  }
  return out.works.Close(error) && out.members.Close(error);
}

}  // namespace refyears::report
