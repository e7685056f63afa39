// Groups the works of cited years on a few threads and writes their rows to
// cited_works.csv and work_members.csv in year order.
//
// Years are handed over in year order, a group of them at a time, while the
// earlier ones are still being grouped: the threads never wait for a whole
// group to end. Rows of the years handed over and not yet written are capped,
// so that texts read ahead and finished rows waiting for an earlier year stay
// within the memory plan. Whichever thread finishes the year next in order
// writes it, and the ones after it that are ready. The works the page may
// list are taken from each year as it is grouped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "report/indicators.h"
#include "report/output_file.h"
#include "report/page_works.h"
#include "report/report_data.h"
#include "report/works.h"

namespace refyears::report {

struct WorksOutputs {
  OutputFile works, members;
};

class YearPipeline {
 public:
  // `rows_in_flight`: rows handed over and not yet written, at most (a group
  // is always taken when nothing else is in flight).
  // `span`: the citing years of the data, for the works' indicators.
  // `page`: takes the works the page may list.
  YearPipeline(const WorkGrouper& grouper, uint64_t all_ncr, CitingSpan span, int top,
               uint64_t rows_in_flight, WorksOutputs& out, PageGatherer& page);
  ~YearPipeline();
  YearPipeline(const YearPipeline&) = delete;
  YearPipeline& operator=(const YearPipeline&) = delete;

  // Waits until `rows` more rows fit under the cap (or nothing is in flight).
  void WaitForRoom(uint64_t rows);
  // Takes the texts of the years, all after those handed over before.
  void Add(std::map<int, YearTexts>&& years);
  // Waits until every year is written; adds the works of every year to
  // *works and the top works of each year to *top_works.
  void Finish(uint64_t* works, std::map<int, std::vector<TopWork>>* top_works);

 private:
  struct Job {
    int year = 0;
    uint64_t rows = 0;
    YearTexts texts;
    bool ready = false;
    std::string works, members;
    std::vector<TopWork> top;
    uint64_t count = 0;
    std::optional<PageRank> page_bar;  // the page's bar when the year was taken
  };
  void Work();
  void Group(Job& job);
  void WriteReady(std::unique_lock<std::mutex>& lock);

  const WorkGrouper& grouper_;
  const uint64_t all_ncr_;
  const CitingSpan span_;
  const int top_;
  const uint64_t rows_in_flight_;
  WorksOutputs& out_;
  PageGatherer& page_;  // under mutex_

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;  // every year handed over; a written one keeps only its results
  size_t next_ = 0;       // the next job to be grouped
  size_t written_ = 0;    // jobs written
  bool writing_ = false;  // a thread is writing rows
  bool closing_ = false;
  uint64_t in_flight_ = 0;                    // rows of the jobs handed over and not yet written
  std::atomic<uint64_t> rows_since_trim_{0};  // rows grouped since freed memory was handed back
  std::atomic<bool> trimming_{false};
  std::vector<std::thread> threads_;
};

}  // namespace refyears::report
