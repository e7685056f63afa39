// The failures of one worker thread, asked about on the main thread.
//
// The error handler and the call levels are the main thread's. While a
// WorkerQuestions is in place it stands in front of the installed handler:
//   - a failure on the worker waits until the main thread asks about it
//     (AnswerWaiting, WaitForWorker), shown with the worker's call levels
//     `trace`. The answer goes back to the worker; on Quit the worker is
//     abandoned (WorkAbandoned is thrown on it, so it stops where it stands,
//     as a Quit stops the work on the main thread) and QuitRun goes on on the
//     main thread once the worker has ended;
//   - a failure on the main thread first waits for the worker to end,
//     answering its questions, and is then asked about as always: the two
//     come in the order they would come if the worker's work had been done
//     first, on the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "base/error.h"

namespace refyears {

// Thrown on the worker when its question is not to be answered.
struct WorkAbandoned {};

class WorkerQuestions {
 public:
  // Made on the main thread, before the worker starts.
  explicit WorkerQuestions(CallTrace trace);
  // Puts the handler back; the worker must have ended.
  ~WorkerQuestions();
  WorkerQuestions(const WorkerQuestions&) = delete;
  WorkerQuestions& operator=(const WorkerQuestions&) = delete;

  // On the worker, as its last step.
  void WorkerEnded();

  // On the main thread: asks the question the worker waits on, if any. Cheap
  // when there is none, so it can be called often.
  void AnswerWaiting() {
    if (waiting_.load(std::memory_order_acquire)) Answer();
  }
  // On the main thread: waits until the worker has ended, asking its
  // questions, or with `ask` false abandoning them.
  void WaitForWorker(bool ask);

 private:
  Choice Handle(const Error& error);
  void Answer();
  void Reply(std::optional<Choice> choice);  // none abandons the worker

  const CallTrace trace_;
  const std::thread::id main_thread_;
  ErrorHandler asks_;    // the handler in place before, which asks the user
  bool asking_ = false;  // a question of the worker is being asked (main thread)

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> waiting_{false};
  std::optional<Error> question_;  // the worker's, waiting for an answer
  std::optional<Choice> answer_;
  bool abandoned_ = false;
  bool ended_ = false;
};

}  // namespace refyears
