// The matcher measured against the hand-labelled works beside the corpus
// (matching-gold/dev.csv and its scorer, which runs refyears-convert,
// refyears and refyears-report on each labelled export): pairwise F1 of at
// least 0.97 with precision of at least 0.99, and the largest piece of each
// of the 30 largest works holding at least 95 % of its citations.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/support.h"

namespace refyears::testing {
namespace {

struct Score {
  double f1 = 0, precision = 0, recall = 0, largest_piece = 0;
};

// The scorer's total line: "matching gold: F1 0.979 (precision 1.000, recall
// 0.958), largest piece holds 99.2 % of the gold count on average".
bool ReadTotal(const std::string& out, Score* s) {
  const std::size_t at = out.rfind("matching gold: ");
  if (at == std::string::npos) return false;
  return std::sscanf(out.c_str() + at,
                     "matching gold: F1 %lf (precision %lf, recall %lf), largest piece holds %lf",
                     &s->f1, &s->precision, &s->recall, &s->largest_piece) == 4;
}

TEST(CorpusMatchingGold, ReachesTheFiguresOnTheLabelledWorks) {
  const std::filesystem::path shared = std::filesystem::path(CorpusDir()).parent_path();
  const std::filesystem::path gold = shared / "matching-gold";
  if (!std::filesystem::exists(gold / "score.py") || !std::filesystem::exists(gold / "dev.csv")) {
    GTEST_SKIP() << "no labelled works at " << gold.string() << " (score.py and dev.csv)";
  }
  ScratchDir dir;
  const ProcessResult r = refyears::testing::Run(
      {"python3", (gold / "score.py").string(), "--report", REFYEARS_REPORT_BINARY, "--run",
       REFYEARS_BINARY, "--convert", REFYEARS_CONVERT_BINARY, "--gold", (gold / "dev.csv").string(),
       "--data", (shared / "corpus-new").string(), (shared / "corpus").string(), "--f1", "0.97"},
      dir.path());
  Score s;
  ASSERT_TRUE(ReadTotal(r.out, &s)) << r.out << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_GE(s.f1, 0.97) << r.out;
  EXPECT_GE(s.precision, 0.99) << r.out;
  EXPECT_GE(s.largest_piece, 95.0) << r.out;
}

}  // namespace
}  // namespace refyears::testing
