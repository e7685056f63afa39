// Work spread over threads comes back in the order it was handed in, however
// long each piece takes, and a failure in a worker reaches the caller.
#include "convert/ordered_workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace refyears::convert {
namespace {

TEST(OrderedWorkers, DeliversInTheOrderOfThePushes) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    std::vector<int> delivered;
    OrderedWorkers<int, int> workers(
        threads, 3,
        [](int& job) {
          // Later jobs often finish first.
          std::this_thread::sleep_for(std::chrono::microseconds((7 - job % 7) * 200));
          return job * 10;
        },
        [&delivered](int& result) { delivered.push_back(result); });
    for (int i = 0; i < 50; ++i) workers.Push(i);
    workers.Finish();
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i) expected.push_back(i * 10);
    EXPECT_EQ(delivered, expected);
  }
}

TEST(OrderedWorkers, AFailureInAWorkerReachesTheCaller) {
  std::vector<int> delivered;
  auto run = [&delivered] {
    OrderedWorkers<int, int> workers(
        3, 4,
        [](int& job) {
          if (job == 5) throw std::runtime_error("job 5 failed");
          return job;
        },
        [&delivered](int& result) { delivered.push_back(result); });
    for (int i = 0; i < 20; ++i) workers.Push(i);
    workers.Finish();
  };
  EXPECT_THROW(run(), std::runtime_error);
  // Nothing after the failed job was delivered in its place.
  for (size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], static_cast<int>(i));
  EXPECT_LE(delivered.size(), 5u);
}

}  // namespace
}  // namespace refyears::convert
