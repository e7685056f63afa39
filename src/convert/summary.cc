#include "convert/summary.h"

namespace refyears::convert {

namespace {

std::string DuplicateReferences(const InputTotals& totals) {
  if (totals.duplicate_references == 0) return "";
  return " (with " + std::to_string(totals.duplicate_references) + " references)";
}

}  // namespace

std::string LayoutSummary(const InputFigures& figures) {
  std::string text;
  int kinds = 0;
  for (int count : figures.cells_per_layout) kinds += count > 0;
  for (Layout layout :
       {Layout::kClassic, Layout::kYearLast, Layout::kSplitAuthors, Layout::kFirstAuthorFull}) {
    int count = figures.cells_per_layout[static_cast<int>(layout)];
    if (count == 0) continue;
    if (!text.empty()) text += ", ";
    text += LayoutName(layout);
    if (kinds > 1) text += " (" + std::to_string(count) + ")";
  }
  return text;
}

std::string InputSummary(const std::string& input, const InputFigures& figures,
                         const InputTotals& totals) {
  std::string line = input + ": " + FormatName(figures.format);
  if (figures.format == Format::kScopusCsv) {
    std::string layouts = LayoutSummary(figures);
    line += layouts.empty() ? ", no references" : ", layout " + layouts;
  }
  line += ": " + std::to_string(totals.records) + " records read, " +
          std::to_string(totals.duplicates) + " duplicates dropped" + DuplicateReferences(totals) +
          ", " + std::to_string(totals.references) + " references written, " +
          std::to_string(totals.without_year) + " without a year";
  return line;
}

std::string TotalSummary(int inputs, const InputTotals& totals, const std::string& output) {
  return "total of " + std::to_string(inputs) + (inputs == 1 ? " input: " : " inputs: ") +
         std::to_string(totals.records) + " records read, " + std::to_string(totals.duplicates) +
         " duplicates dropped, " + std::to_string(totals.records - totals.duplicates) +
         " papers and " + std::to_string(totals.references) + " references written to " + output +
         ", " + std::to_string(totals.without_year) + " references without a year";
}

}  // namespace refyears::convert
