#include "report/year_pipeline.h"

#include <malloc.h>

#include <algorithm>

#include "base/cores.h"
#include "report/csv_files.h"

namespace refyears::report {

namespace {

// Threads that group years side by side.
constexpr size_t kThreads = 8;

// Rows grouped between two hand-backs of freed memory.
constexpr uint64_t kTrimRows = 32768;

}  // namespace

YearPipeline::YearPipeline(const WorkGrouper& grouper, uint64_t all_ncr, CitingSpan span, int top,
                           uint64_t rows_in_flight, WorksOutputs& out, PageGatherer& page)
    : grouper_(grouper),
      all_ncr_(all_ncr),
      span_(span),
      top_(top),
      rows_in_flight_(rows_in_flight),
      out_(out),
      page_(page) {
  const size_t threads = std::min<size_t>(kThreads, UsableCores());
  for (size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
}

YearPipeline::~YearPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void YearPipeline::WaitForRoom() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return in_flight_ < rows_in_flight_; });
}

void YearPipeline::Add(std::map<int, YearTexts>&& years) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [year, texts] : years) {
      Job& job = jobs_.emplace_back();
      job.year = year;
      job.rows = texts.rows();
      job.texts = std::move(texts);
      in_flight_ += job.rows;
    }
  }
  years.clear();
  changed_.notify_all();
}

void YearPipeline::Finish(uint64_t* works, std::map<int, std::vector<TopWork>>* top_works) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  for (Job& job : jobs_) {
    *works += job.count;
    (*top_works)[job.year] = std::move(job.top);
  }
}

void YearPipeline::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return next_ < jobs_.size() || closing_; });
    if (next_ >= jobs_.size()) return;  // closing, and every year taken
    Job& job = jobs_[next_++];          // a deque: places stay valid as jobs are added
    job.page_bar = page_.bar();
    lock.unlock();
    Group(job);
    lock.lock();
    job.ready = true;
    WriteReady(lock);
  }
}

void YearPipeline::Group(Job& job) {
  {
    const YearWorks works = grouper_.Group(job.year, job.texts);
    job.texts = YearTexts();
    job.count = works.RankedWorks();
    std::vector<size_t> row_ends;
    AppendCitedWorksRows(job.works, works, job.rows, all_ncr_, span_, &row_ends);
    AppendWorkMembersRows(job.members, works);
    std::vector<PageCandidate> candidates =
        PageCandidates(works, job.works, row_ends, job.page_bar, page_.limits());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      page_.Add(works, std::move(candidates));
    }
    for (size_t w = 0; w < works.RankedWorks() && w < static_cast<size_t>(top_); ++w) {
      job.top.push_back({works.Label(w), works.works[w].ncr});
    }
    if (works.placeholders != SIZE_MAX) {
      job.top.push_back(
          {works.Label(works.placeholders), works.works[works.placeholders].ncr, true});
    }
  }
  // A year's texts and the matcher's keys are small blocks from this thread's
  // arena; freed, they would stay resident there, a large year's worth for
  // each thread. Handing the free pages back now and then, by one thread at a
  // time, keeps the rows in flight the measure of memory; a trim locks every
  // arena, so trims side by side would only wait for each other.
  // (Sanitizer builds bring their own allocator, which glibc's trim upsets.)
#if !defined(__SANITIZE_ADDRESS__)
  if (rows_since_trim_.fetch_add(job.rows) + job.rows >= kTrimRows && !trimming_.exchange(true)) {
    rows_since_trim_ = 0;
    malloc_trim(0);
    trimming_ = false;
  }
#endif
}

// The rows of the years ready in order, by one thread at a time: the others
// go back to grouping and the writer picks up what they finish meanwhile.
void YearPipeline::WriteReady(std::unique_lock<std::mutex>& lock) {
  if (writing_) return;
  writing_ = true;
  while (written_ < jobs_.size() && jobs_[written_].ready) {
    Job& job = jobs_[written_];
    std::string works = std::move(job.works), members = std::move(job.members);
    lock.unlock();
    out_.works.Write(works);
    out_.members.Write(members);
    std::string().swap(works);
    std::string().swap(members);
    lock.lock();
    ++written_;
    in_flight_ -= job.rows;
    changed_.notify_all();
  }
  writing_ = false;
}

}  // namespace refyears::report
