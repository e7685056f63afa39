// Work done on a few threads and delivered in the order it was handed in:
// the converter shapes its records in parallel while one thread keeps their
// order for the duplicate test, the output and the log.
//
// Push() and Finish() are called from one thread, which is also the only one
// that runs `deliver`. At most `max_in_flight` jobs are queued, running or
// waiting for delivery, which bounds the memory. An exception thrown by `work`
// is thrown again by Push() or Finish().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace refyears::convert {

template <typename Job, typename Result>
class OrderedWorkers {
 public:
  using Work = std::function<Result(Job&)>;
  using Deliver = std::function<void(Result&)>;

  // With fewer than two threads the work runs at once in the caller.
  OrderedWorkers(int threads, size_t max_in_flight, Work work, Deliver deliver)
      : work_(std::move(work)), deliver_(std::move(deliver)), max_in_flight_(max_in_flight) {
    if (threads < 2) return;
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { RunWorker(); });
  }

  ~OrderedWorkers() { Stop(); }
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  void Push(Job job) {
    if (workers_.empty()) {
      Result result = work_(job);
      deliver_(result);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      DeliverReady(lock);
      if (submitted_ - delivered_ < max_in_flight_) break;
      done_.wait(lock);
    }
    jobs_.emplace_back(submitted_++, std::move(job));
    ready_.notify_one();
  }

  // Delivers everything pushed, then stops the workers.
  void Finish() {
    if (!workers_.empty()) {
      std::unique_lock<std::mutex> lock(mutex_);
      while (true) {
        DeliverReady(lock);
        if (delivered_ == submitted_) break;
        done_.wait(lock);
      }
    }
    Stop();
  }

 private:
  void RunWorker() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      auto [sequence, job] = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      Result result{};
      std::exception_ptr failure;
      try {
        result = work_(job);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !failure_) failure_ = failure;
      results_.emplace(sequence, std::move(result));
      done_.notify_one();
    }
  }

  // Hands the finished results that are next in order to `deliver`, outside
  // the lock, and rethrows a worker's exception.
  void DeliverReady(std::unique_lock<std::mutex>& lock) {
    while (true) {
      if (failure_) std::rethrow_exception(failure_);
      auto next = results_.find(delivered_);
      if (next == results_.end()) return;
      Result result = std::move(next->second);
      results_.erase(next);
      lock.unlock();
      deliver_(result);
      lock.lock();
      ++delivered_;
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      jobs_.clear();
    }
    ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  Work work_;
  Deliver deliver_;
  size_t max_in_flight_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a job is queued, or the workers stop
  std::condition_variable done_;   // a result is finished
  std::deque<std::pair<uint64_t, Job>> jobs_;
  std::map<uint64_t, Result> results_;
  uint64_t submitted_ = 0;
  uint64_t delivered_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace refyears::convert
