// The lines the converter shows the user on the error stream.
#pragma once

#include <string>

#include "convert/input_reader.h"

namespace refyears::convert {

struct InputTotals {
  int records = 0;
  int duplicates = 0;
  long duplicate_references = 0;  // the references of the dropped duplicates
  long references = 0;
  long without_year = 0;
  int records_with_references = 0;  // records read with a reference list, duplicates included
};

// "FILE: Scopus CSV, layout b: 88 records read, 1 duplicate dropped (with 40
// references), 4177 references written, 12 without a year"
std::string InputSummary(const std::string& input, const InputFigures& figures,
                         const InputTotals& totals);

// The layouts of the References cells: "a", "a (120), b (3)", or "-".
std::string LayoutSummary(const InputFigures& figures);

std::string TotalSummary(int inputs, const InputTotals& totals, const std::string& output);

}  // namespace refyears::convert
