// Every classic and current Scopus RIS export of the corpus converts, and the
// run reads from the converted file one paper row per paper written, one cr
// row per reference written, and the citation count of every paper whose
// export gives one (current exports join it into one N1 line, "Cited By: 12",
// which the run cannot read from the export itself).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/convert_run.h"

namespace refyears::testing {
namespace {

// Records of the export that carry a citation count note, any interface language.
long RecordsWithCount(const std::string& bytes) {
  long count = 0;
  size_t at = 0;
  const std::string chinese = "\xE6\x96\xBD\xE5\xBC\x95\xE6\x96\x87\xE7\x8C\xAE";
  while ((at = bytes.find("\nN1  - ", at)) != std::string::npos) {
    at += 7;
    size_t end = bytes.find('\n', at);
    std::string line = bytes.substr(at, end - at);
    if (line.find("Cited By") != std::string::npos || line.starts_with(chinese)) ++count;
  }
  return count;
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir(), error)) {
    if (entry.path().extension() == ".ris") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) files.push_back("");
  return files;
}

class CorpusRis : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRis, ConvertsWithEveryPaperReferenceAndCount) {
  if (GetParam().empty()) GTEST_SKIP() << "no corpus folder at " << CorpusDir();
  const std::string input = CorpusDir() + "/" + GetParam();
  ScratchDir dir;
  ProcessResult convert = RunConvert(dir.path(), {input});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  RunTables tables = RunAndRead(dir.path());
  EXPECT_EQ(static_cast<long>(tables.ti), SummaryFigure(convert.err, "papers and")) << convert.err;
  EXPECT_EQ(static_cast<long>(tables.cr.size()), SummaryFigure(convert.err, "references written"));
  long filled = std::count_if(tables.tc.begin(), tables.tc.end(),
                              [](const std::string& tc) { return !tc.empty(); });
  long counts = RecordsWithCount(ReadFile(input));
  EXPECT_GE(filled, counts - SummaryFigure(convert.err, "duplicates dropped")) << convert.err;
}

INSTANTIATE_TEST_SUITE_P(Exports, CorpusRis, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& info) { return FileTestName(info.param); });

}  // namespace
}  // namespace refyears::testing
