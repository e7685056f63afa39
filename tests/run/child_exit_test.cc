// A child process built with the sanitizers that reports a finding ends with
// an exit code of its own, never with the run's exit code 1 of a Quit.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace refyears {
namespace {

TEST(ChildRuns, ASanitizerReportHasAnExitCodeOfItsOwn) {
#ifndef REFYEARS_SANITIZED
  GTEST_SKIP() << "built without the sanitizers";
#else
  for (const char* finding : {"heap", "undefined", "leak"}) {
    SCOPED_TRACE(finding);
    testing::ScratchDir dir;
    auto child = testing::Run({REFYEARS_SANITIZER_FINDING, finding}, dir.path());
    EXPECT_EQ(child.exit_code, testing::kSanitizerExitCode) << child.err;
    // "ERROR: AddressSanitizer: ...", "ERROR: LeakSanitizer: ...", or the
    // undefined-behaviour checks' "runtime error: ...".
    EXPECT_TRUE(child.err.find("Sanitizer") != std::string::npos ||
                child.err.find("runtime error") != std::string::npos)
        << child.err;
  }
  auto clean = testing::Run({REFYEARS_SANITIZER_FINDING, "none"}, "/");
  EXPECT_EQ(clean.exit_code, 0) << clean.err;
#endif
}

}  // namespace
}  // namespace refyears
