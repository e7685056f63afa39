/*
 * Builds the lines that tell what was read, dropped and written, one for an input and one for
 * several inputs together. InputSummary names the format and, for Scopus CSV alone, the text of
 * LayoutSummary, then the counts; TotalSummary gives the counts with the name of the output. The
 * functions only format the figures they are passed and keep no state.
 */
#include "convert/summary.h"

namespace refyears::convert {

namespace {

// "1 record", "2 records".
std::string Counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string DuplicateReferences(const InputTotals& totals) {
  if (totals.duplicate_references == 0) return "";
  return " (with " + Counted(totals.duplicate_references, "reference", "references") + ")";
}

}  // namespace

std::string LayoutSummary(const InputFigures& figures) {
  std::string text;
  int kinds = 0;
  // Counts the layouts in use over the whole array, since a lone layout is named without its
  // number: counts of 120 and 3 make two kinds and put "(120)" and "(3)" behind the names, a
  // single 120 gives only the name.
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
  line += ": " + Counted(totals.records, "record", "records") + " read, " +
          Counted(totals.duplicates, "duplicate", "duplicates") + " dropped" +
          DuplicateReferences(totals) + ", " +
          Counted(totals.references, "reference", "references") + " written, " +
          std::to_string(totals.without_year) + " without a year";
  return line;
}

std::string TotalSummary(int inputs, const InputTotals& totals, const std::string& output) {
  return "total of " + Counted(inputs, "input", "inputs") + ": " +
         Counted(totals.records, "record", "records") + " read, " +
         Counted(totals.duplicates, "duplicate", "duplicates") + " dropped, " +
         Counted(totals.records - totals.duplicates, "paper", "papers") + " and " +
         Counted(totals.references, "reference", "references") + " written to " + output + ", " +
         Counted(totals.without_year, "reference", "references") + " without a year";
}

}  // namespace refyears::convert
