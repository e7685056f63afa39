// The OpenAlex path end to end: a fetch from the stand-in server, then
// refyears-convert on its folder, refyears and refyears-report, give the
// spectrum that the same records give when handed over as files.
#include <gtest/gtest.h>

#include <algorithm>

#include "fetch/loopback_server.h"

namespace refyears::testing {
namespace {

ProcessResult RunProgram(const char* program, const std::string& dir,
                         const std::vector<std::string>& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, dir);
}

// refyears-convert with `inputs`, refyears over the whole range, refyears-report.
void ConvertRunReport(const std::string& dir, const std::vector<std::string>& inputs) {
  ProcessResult convert = RunProgram(REFYEARS_CONVERT_BINARY, dir, inputs);
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  ProcessResult run = RunRefyears(dir, "\r");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ProcessResult report = RunProgram(REFYEARS_REPORT_BINARY, dir, {});
  ASSERT_EQ(report.exit_code, 0) << report.err;
}

TEST(FetchToReport, AFetchedFolderGivesTheSpectrumOfTheSameRecordsAsFiles) {
  REFYEARS_REQUIRE_FREE_CORPUS();
  ScratchDir fetched, given;
  {
    ServerSettings settings;
    settings.works = -1;  // all fifty
    settings.page_size = 20;
    settings.missing_every = 17;
    settings.dump_cited = given.File("cited.json");
    LoopbackServer server(fetched.path(), settings);
    std::vector<std::string> args =
        FetchArgs(server, {"--filter", "publication_year:2020-2025", "-o", "topic"});
    ProcessResult fetch = ::refyears::testing::Run(args, fetched.path());
    ASSERT_EQ(fetch.exit_code, 0) << fetch.err;
  }
  ConvertRunReport(fetched.path(), {"topic"});
  ConvertRunReport(given.path(), {"--cited", "cited.json", FreeCorpusWorks()});

  // The same papers with the same references and years, hence the same spectrum.
  EXPECT_EQ(ReadFile(fetched.File("scopus.ris")), ReadFile(given.File("scopus.ris")));
  for (const char* file : {"rpys_series.csv", "peaks.csv", "graph.csv"}) {
    SCOPED_TRACE(file);
    const std::string series = ReadFile(fetched.File("report/") + file);
    EXPECT_FALSE(series.empty());
    EXPECT_EQ(series, ReadFile(given.File("report/") + file));
  }
  // A spectrum, not an empty table: many cited years.
  const std::string series = ReadFile(fetched.File("report/rpys_series.csv"));
  EXPECT_GT(std::count(series.begin(), series.end(), '\n'), 30);
}

}  // namespace
}  // namespace refyears::testing
