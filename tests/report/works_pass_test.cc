// The works of the range come out the same whether the texts of the whole
// range are held at once or sorted through temporary files a few years at a
// time, no temporary file is left behind, and the pass counts cr as a pass of
// its own does.
#include "report/works_pass.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "report/pass_fixture.h"
#include "report/report_fixture.h"

namespace refyears::testing {
namespace {

namespace fs = std::filesystem;

TEST(WorksPass, SpillingYearsGivesTheSameFilesAsHoldingThemAll) {
  ScratchDir dir;
  std::map<int, int> counts;
  for (int y = 1990; y <= 2005; ++y) counts[y] = 3 + y % 4;
  auto refs = ReferencesByYear(counts);
  refs.push_back("Smith, J., Networks (1998) Science, 12");
  refs.push_back("SMITH, J., NETWORKS (1998) SCIENCE 12");
  RunImport(dir.path(), {{2018, refs}, {2019, refs}}, "\r");

  const FixturePass pass(dir);
  const report::CitedCounts& counted = pass.counted;  // the counts of a pass of their own
  std::string error;
  std::map<uint64_t, std::string> works, members;
  for (uint64_t budget : {uint64_t{1} << 30, uint64_t{1}, uint64_t{4000}}) {
    const std::string out = dir.File("out-" + std::to_string(budget));
    report::WorksPassInput input = pass.Input(out, 1995, 2005, budget);
    input.mode = match::Mode::kExact;
    report::WorksPassResult result;
    ASSERT_TRUE(report::WriteWorks(input, &result, &error)) << error;
    EXPECT_EQ(result.top_works.size(), 11u);
    EXPECT_EQ(result.counts.rows, counted.rows);
    EXPECT_EQ(result.counts.per_year, counted.per_year);
    EXPECT_EQ(result.counts.by_citing_year, counted.by_citing_year);
    works[budget] = ReadFile(out + "/cited_works.csv");
    members[budget] = ReadFile(out + "/work_members.csv");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) ++files;
    EXPECT_EQ(files, 2u) << "temporary files left in " << out;
  }
  EXPECT_NE(works[uint64_t{1} << 30].find("1998-1,1998,4,"), std::string::npos);
  EXPECT_EQ(works[1], works[uint64_t{1} << 30]);
  EXPECT_EQ(works[4000], works[uint64_t{1} << 30]);
  EXPECT_EQ(members[1], members[uint64_t{1} << 30]);
  EXPECT_EQ(members[4000], members[uint64_t{1} << 30]);
}

}  // namespace
}  // namespace refyears::testing
