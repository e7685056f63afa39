#include "report/works_pass.h"

#include <vector>

#include "report/csv_files.h"
#include "report/output_file.h"
#include "report/works.h"

namespace refyears::report {

namespace {

// Bytes one row of a year may take while its texts are held: the text and the
// bookkeeping of a distinct text (index entry, count, citing year).
constexpr uint64_t kRowOverhead = 120;

}  // namespace

bool WriteWorks(const WorksPassInput& input, ReportData* data, std::string* error) {
  OutputFile works_file, members_file;
  if (!works_file.Open(input.out_dir + "/cited_works.csv", error) ||
      !members_file.Open(input.out_dir + "/work_members.csv", error)) {
    return false;
  }
  works_file.Write(kCitedWorksHeader);
  members_file.Write(kWorkMembersHeader);

  uint64_t all_ncr = 0;
  for (const auto& [year, n] : input.counts->per_year) all_ncr += n;
  // The cited years of the range, in batches.
  std::vector<std::vector<int>> batches;
  uint64_t batch_cost = 0;
  for (const auto& [year, n] : input.counts->per_year) {
    if (year < data->first || year > data->last) continue;
    const auto bytes = input.counts->bytes_per_year.find(year);
    const uint64_t cost =
        (bytes == input.counts->bytes_per_year.end() ? 0 : bytes->second) + n * kRowOverhead;
    if (batches.empty() || batch_cost + cost > input.budget_bytes) {
      batches.emplace_back();
      batch_cost = 0;
    }
    batches.back().push_back(year);
    batch_cost += cost;
  }

  const WorkGrouper grouper(input.mode, *input.decisions);
  for (const std::vector<int>& batch : batches) {
    const int first = batch.front(), last = batch.back();
    std::map<int, YearTexts> years;
    for (int year : batch) years[year];
    if (!VisitCited(
            input.cr_path, first, last, *input.citing,
            [&](int rpy, std::string_view text, int py) { years[rpy].Add(text, py); }, error)) {
      return false;
    }
    for (auto it = years.begin(); it != years.end(); it = years.erase(it)) {
      const int year = it->first;
      const uint64_t year_ncr = it->second.rows();
      std::vector<CitedWork> works = grouper.Group(year, it->second);
      data->works += works.size();
      works_file.Write(CitedWorksRows(works, year_ncr, all_ncr));
      members_file.Write(WorkMembersRows(works));
      std::vector<TopWork>& top = data->top_works[year];
      for (size_t i = 0; i < works.size() && i < static_cast<size_t>(data->top); ++i) {
        top.push_back({works[i].label, works[i].ncr});
      }
    }
  }
  return works_file.Close(error) && members_file.Close(error);
}

}  // namespace refyears::report
