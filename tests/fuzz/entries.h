// The in-process fuzz targets: each hands the fuzz input straight to the code
// that parses it, with no process, no folder and no run around it. The same
// entries run the kept cases in the tests (kept_cases_test.cc), so a case
// found once stays checked in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace refyears::fuzz {

struct Target {
  const char* name;
  // "" when the input was handled soundly (read, or refused with a message);
  // otherwise what went wrong, and libFuzzer keeps the input.
  std::string (*run)(const uint8_t* data, size_t size);
};

// The targets by name ("csv", "wos", ...), or nullptr.
const Target* FindTarget(std::string_view name);
// Every target, ended by one whose name is nullptr.
const Target* AllTargets();

// Separates the files of one input of the "tables" target: ti.dbf, cr.dbf,
// rpys.dbf and median.dbf (in the order a run writes them), then ti.dbt.
inline constexpr std::string_view kTableSeparator = "@@TABLE@";

}  // namespace refyears::fuzz
