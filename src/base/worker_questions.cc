#include "base/worker_questions.h"

#include <utility>

namespace refyears {

WorkerQuestions::WorkerQuestions(CallTrace trace)
    : trace_(std::move(trace)), main_thread_(std::this_thread::get_id()) {
  asks_ = SetErrorHandler([this](const Error& error) { return Handle(error); });
}

WorkerQuestions::~WorkerQuestions() { SetErrorHandler(std::move(asks_)); }

void WorkerQuestions::WorkerEnded() {
  const std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

Choice WorkerQuestions::Handle(const Error& error) {
  if (std::this_thread::get_id() == main_thread_) {
    // A failure while a question of the worker is being asked (the box
    // itself failing) is asked about at once, not behind that question.
    if (!asking_) WaitForWorker(/*ask=*/true);
    return asks_ ? asks_(error) : Choice::kQuit;
  }
  std::unique_lock lock(mutex_);
  question_ = error;
  waiting_.store(true, std::memory_order_release);
  changed_.notify_all();
  changed_.wait(lock, [this] { return answer_.has_value() || abandoned_; });
  if (!answer_) throw WorkAbandoned();
  return *std::exchange(answer_, std::nullopt);
}

void WorkerQuestions::Answer() {
  Error question;
  {
    const std::lock_guard lock(mutex_);
    if (!question_) return;
    question = *question_;
  }
  Choice choice = Choice::kQuit;
  CallTrace own = SwapCallTrace(trace_);
  asking_ = true;
  try {
    if (asks_) choice = asks_(question);
    asking_ = false;
    // Quit, or a choice the error does not offer, ends the run as it would
    // on the main thread, reported with the worker's call levels.
    if (!Permits(question, choice)) throw QuitRun(QuitReport(question));
  } catch (...) {
    asking_ = false;
    SwapCallTrace(std::move(own));
    Reply(std::nullopt);
    WaitForWorker(/*ask=*/false);
    throw;
  }
  SwapCallTrace(std::move(own));
  Reply(choice);
}

void WorkerQuestions::Reply(std::optional<Choice> choice) {
  const std::lock_guard lock(mutex_);
  if (choice) {
    answer_ = choice;
  } else {
    abandoned_ = true;
  }
  question_.reset();
  waiting_.store(false, std::memory_order_release);
  changed_.notify_all();
}

void WorkerQuestions::WaitForWorker(bool ask) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return ended_ || question_.has_value(); });
      if (!question_) return;
    }
    if (ask) {
      Answer();
    } else {
      Reply(std::nullopt);
    }
  }
}

}  // namespace refyears
