// The pass over cr of a fixture's tables, set up as the report sets it up.
#pragma once

#include <string>

#include "report/works_pass.h"
#include "support/support.h"

namespace refyears::testing {

// The pass over cr of the tables in a folder, as the report makes it: ti
// read, and cr counted by a pass of its own to plan it and to compare with.
struct FixturePass {
  explicit FixturePass(const ScratchDir& dir);
  // For the cited years first..last, holding `budget` bytes of texts at
  // once; its files in `out` (made here).
  report::WorksPassInput Input(const std::string& out, int first, int last, uint64_t budget) const;

  std::string cr_path;
  report::CitingYears citing;
  report::CitedCounts counted;
  match::Decisions decisions;
};

}  // namespace refyears::testing
