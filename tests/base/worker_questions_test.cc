#include "base/worker_questions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"

namespace refyears {
namespace {

// The engine's own write error, without an errno to show.
Error Failure(const std::string& file) { return WriteError(file, subcode::kWrite, 0); }

// What the handler saw of each question: the message, whether it was asked on
// the main thread, and the call levels it was shown with.
struct Asked {
  std::string message;
  bool on_main_thread;
  std::string report;
};

class WorkerQuestionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorHandler([this](const Error& error) {
      asked.push_back(
          {error.Message(), std::this_thread::get_id() == main_thread, QuitReport(error)});
      return answers.empty() ? Choice::kQuit : std::exchange(answers, {}).front();
    });
  }
  void TearDown() override { SetErrorHandler(nullptr); }

  // The call levels of the worker: "WORK" inside "OUTER".
  static CallTrace WorkerTrace() {
    CallLevel outer("OUTER", 7);
    CallLevel work("WORK", 0);
    return CurrentCallTrace();
  }

  const std::thread::id main_thread = std::this_thread::get_id();
  std::vector<Asked> asked;
  std::vector<Choice> answers;  // the next answer; Quit when none is left
};

// Retry goes back to the worker, which repeats its step; the question is
// asked on the main thread, with the worker's levels, not the main thread's.
TEST_F(WorkerQuestionsTest, TheMainThreadAsksWithTheWorkersLevelsAndRetryGoesBack) {
  answers = {Choice::kRetry};
  CallLevel main_level("MAIN", 3);
  int attempts = 0;
  {
    WorkerQuestions questions(WorkerTrace());
    std::thread worker([&] {
      RetryWhileAsked([&] { return ++attempts < 2 ? ENOSPC : 0; },
                      [](int) { return Failure("data.dbf"); });
      questions.WorkerEnded();
    });
    CallLevel waiting("WAITING", 0);  // the main thread's own level, not the worker's
    questions.WaitForWorker(/*ask=*/true);
    EXPECT_NE(QuitReport(Failure("x")).find("WAITING"), std::string::npos)
        << "the main thread's own levels are back";
    worker.join();
  }
  EXPECT_EQ(attempts, 2);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].on_main_thread);
  EXPECT_EQ(asked[0].message, "Error DBFNTX/1011  Write error: data.dbf");
  EXPECT_EQ(asked[0].report,
            "\r\nError DBFNTX/1011  Write error: data.dbf\r\nCalled from WORK(0)  \r\n"
            "Called from OUTER(7)  \r\nCalled from MAIN(3)  \r\n");
}

// Quit: the main thread gets the QuitRun, reported with the worker's levels,
// once the worker has stopped at the step that failed.
TEST_F(WorkerQuestionsTest, QuitStopsTheWorkerWhereItStandsAndEndsTheMainThread) {
  std::atomic<bool> went_on{false};
  std::atomic<bool> abandoned{false};
  std::string report;
  {
    WorkerQuestions questions(WorkerTrace());
    std::thread worker([&] {
      try {
        RaiseError(Failure("data.dbf"));
        went_on = true;
      } catch (const WorkAbandoned&) {
        abandoned = true;
      }
      questions.WorkerEnded();
    });
    try {
      questions.WaitForWorker(/*ask=*/true);
      ADD_FAILURE() << "Quit came back";
    } catch (const QuitRun& quit) {
      report = quit.report();
      EXPECT_TRUE(abandoned) << "the worker ends before the main thread goes on";
    }
    worker.join();
  }
  EXPECT_FALSE(went_on);
  EXPECT_EQ(report,
            "\r\nError DBFNTX/1011  Write error: data.dbf\r\nCalled from WORK(0)  "
            "\r\nCalled from OUTER(7)  \r\n");
}

// A failure on the main thread waits for the worker: the worker's question
// comes first, as it would with the worker's work done first. Without asking
// (the way out of an early end), a waiting question is passed over.
TEST_F(WorkerQuestionsTest, TheMainThreadsFailureComesAfterTheWorkersAndAbandonsNothing) {
  answers = {Choice::kRetry};
  std::atomic<bool> worker_done{false};
  {
    WorkerQuestions questions(WorkerTrace());
    std::thread worker([&] {
      int attempts = 0;
      RetryWhileAsked([&] { return ++attempts < 2 ? EIO : 0; },
                      [](int) { return Failure("data.dbf"); });
      worker_done = true;
      questions.WorkerEnded();
    });
    EXPECT_THROW(RaiseError(Failure("cr.dbf")), QuitRun);
    EXPECT_TRUE(worker_done);
    worker.join();
  }
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].message, "Error DBFNTX/1011  Write error: data.dbf");
  EXPECT_EQ(asked[1].message, "Error DBFNTX/1011  Write error: cr.dbf");

  asked.clear();
  std::atomic<bool> abandoned{false};
  {
    WorkerQuestions questions(WorkerTrace());
    std::thread worker([&] {
      try {
        RaiseError(Failure("data.dbf"));
      } catch (const WorkAbandoned&) {
        abandoned = true;
      }
      questions.WorkerEnded();
    });
    questions.WaitForWorker(/*ask=*/false);
    worker.join();
  }
  EXPECT_TRUE(abandoned);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace refyears
