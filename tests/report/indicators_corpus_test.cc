// The indicators of cited_works.csv on real exports agree with a computation
// made independently from the run's tables (tests/report/indicators_check.py,
// with python3-dbfread).
#include <gtest/gtest.h>

#include <filesystem>

#include "report/report_fixture.h"

namespace refyears::testing {
namespace {

namespace fs = std::filesystem;

class IndicatorsCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(IndicatorsCorpus, AgreeWithAnIndependentComputationFromTheTables) {
  const std::string export_path = CorpusDir() + "/" + GetParam();
  // A missing export skips its case instead of failing it, so the suite still passes where the
  // corpus is not installed.
  if (!fs::exists(export_path)) GTEST_SKIP() << "no " << export_path << "; nothing to check";
  ScratchDir dir;
  fs::copy_file(export_path, dir.File("scopus.ris"));
  ASSERT_EQ(RunRefyears(dir.path(), "\r").exit_code, 0);
  const ProcessResult report = RunReport(dir.path());
  ASSERT_EQ(report.exit_code, 0) << report.err;
  // The script is named by its path in the source tree but runs inside the scratch folder, so its
  // argument "." means the tables and report just made there.
  const ProcessResult check = Shell(std::string("/usr/bin/python3 ") + REFYEARS_SOURCE_DIR +
                                        "/tests/report/indicators_check.py .",
                                    dir.path());
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  // Exit code 0 alone would not show that any work was compared, so the script's own message about
  // the works checked must appear as well.
  EXPECT_NE(check.out.find("works checked"), std::string::npos) << check.out;
}

INSTANTIATE_TEST_SUITE_P(Exports, IndicatorsCorpus,
                         ::testing::Values("bibliotobler_2021.ris", "scopus4histcite_2020.ris"));

}  // namespace
}  // namespace refyears::testing
