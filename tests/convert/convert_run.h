// Running refyears-convert and then refyears on its output in a scratch
// folder, and reading back what the run made of the converted file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/support.h"

namespace refyears::testing {

// Runs refyears-convert in `dir` with `args`.
ProcessResult RunConvert(const std::string& dir, const std::vector<std::string>& args);

struct CitedRow {
  std::string text;  // the cr field, trailing blanks removed
  int rpy = 0;
};

// The rows of the run's tables that the conversion decides.
struct RunTables {
  size_t ti = 0, au = 0, cs = 0, kw = 0;
  std::vector<CitedRow> cr;
  std::vector<std::string> tc;       // per paper, as the dump shows it ("" when blank)
  std::vector<std::string> corradr;  // per paper
};

// Runs refyears in `dir` (which holds scopus.ris) and reads its tables.
RunTables RunAndRead(const std::string& dir);

// The rpy of every cr row.
std::vector<int> Years(const RunTables& tables);

// The folder of the real exports of today's kinds, next to the classic ones.
std::string CorpusNewDir();

// The number before `label` in the converter's summary ("123 references
// written"), -1 when the label is missing.
long SummaryFigure(const std::string& err, const std::string& label);

// The names in `dir`, sorted.
std::vector<std::string> Listing(const std::string& dir);

// `bytes` compressed as a gzip file.
std::string Gzip(const std::string& bytes);

// A test name made of a file name: letters and digits, "_" for the rest;
// "NoCorpus" for the empty name that stands for a missing folder.
std::string FileTestName(const std::string& file);

}  // namespace refyears::testing
