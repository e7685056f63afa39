/*
 * Reads the citing years from ti, then counts cr with them, and offers both as the input of a
 * works pass.
 */
#include "report/pass_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace refyears::testing {

FixturePass::FixturePass(const ScratchDir& dir) : cr_path(dir.File("cr.dbf")) {
  std::string error;
  EXPECT_TRUE(report::ReadCitingYears(dir.File("ti.dbf"), &citing, &error)) << error;
  EXPECT_TRUE(report::CountCited(cr_path, citing, &counted, &error)) << error;
}

report::WorksPassInput FixturePass::Input(const std::string& out, int first, int last,
                                          uint64_t budget) const {
  std::filesystem::create_directories(out);
  report::WorksPassInput input;
  input.cr_path = cr_path;
  input.out_dir = out;
  // These pointers lead into this fixture, so it must outlive the returned input and every pass
  // that uses it.
  input.decisions = &decisions;
  input.citing = &citing;
  input.planned_rows = &counted.per_year;
  input.first = first;
  input.last = last;
  input.budget_bytes = budget;
  return input;
}

}  // namespace refyears::testing
