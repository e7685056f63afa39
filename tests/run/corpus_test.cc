// Every real export of the corpus runs end to end with piped keys, and every
// table the run leaves reads the same in refyears' own engine, in
// python3-dbfread and in Perl XBase; every index walks in Perl XBase in the
// order that the table rows give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/reader_check.h"
#include "support/support.h"

namespace refyears {
namespace {

struct Export {
  std::string file;  // "" when the corpus folder is absent
  std::string keys;  // piped to the year-range form
};

// The exports of the corpus in name order; every second one answers the form
// with an initial year, the others take the defaults.
std::vector<Export> CorpusExports() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(testing::CorpusDir(), error)) {
    if (entry.path().extension() == ".ris") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<Export> exports;
  for (size_t i = 0; i < files.size(); ++i) {
    exports.push_back({files[i], i % 2 == 0 ? "" : "1950\r"});
  }
  if (exports.empty()) exports.push_back({"", ""});
  return exports;
}

std::string TestName(const ::testing::TestParamInfo<Export>& info) {
  std::string name = info.param.file.empty() ? "NoCorpus" : info.param.file;
  if (name.ends_with(".ris")) name.resize(name.size() - 4);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

void PrintTo(const Export& e, std::ostream* os) {
  *os << e.file << " keys '" << testing::Printable(e.keys) << "'";
}

class CorpusRun : public ::testing::TestWithParam<Export> {};

TEST_P(CorpusRun, EveryReaderSeesTheSameTablesAndIndexOrders) {
  const Export& source = GetParam();
  REFYEARS_REQUIRE_CORPUS();

  testing::ScratchDir dir;
  std::filesystem::copy_file(testing::CorpusDir() + "/" + source.file, dir.File("scopus.ris"));
  const auto run = testing::RunRefyears(dir.path(), source.keys);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("refyears: ")) << run.err;  // the summary, no error
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  testing::ExpectReadersAgree(dir.path());
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRun, ::testing::ValuesIn(CorpusExports()), TestName);

}  // namespace
}  // namespace refyears
