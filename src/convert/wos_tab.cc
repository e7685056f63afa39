// Web of Science tab-delimited: a header row of the two-letter tags, then one
// record per row; list fields hold their items separated by "; ". Some
// exports carry one trailing tab more per row than the header.
#include <string>
#include <vector>

#include "base/text_util.h"
#include "convert/input_reader.h"
#include "convert/wos_record.h"

namespace refyears::convert {

namespace {

// Keeps empty cells, because ReadWosTab pairs cells with header tags by position: two tabs in a
// row between "a" and "b" give "a", "" and "b". A line without tabs gives one cell.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      cells.push_back(line.substr(start));
      return cells;
    }
    cells.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

}  // namespace

void ReadWosTab(InputFile& file, const PaperSink& sink, InputFigures& figures) {
  figures.format = Format::kWosTab;
  LineReader lines(file);
  std::string line;
  if (!lines.Next(line)) throw ConvertError(file.path() + ": the header row is missing");
  std::vector<std::string> header = SplitTabs(line);
  for (std::string& tag : header) tag = std::string(Trim(tag));
  WosFields fields;
  Paper paper;
  while (lines.Next(line)) {
    if (Trim(line).empty()) continue;
    std::vector<std::string> cells = SplitTabs(line);
    // Rows may be shorter than the header, but one of less than about half its width is reported
    // and skipped: with 68 tags the limit is 34, so 32 cells are skipped and 33 are read.
    if (cells.size() + 1 < header.size() / 2) {
      figures.skipped.push_back({lines.line_number(), "a row of " + std::to_string(cells.size()) +
                                                          " cells where the header has " +
                                                          std::to_string(header.size()) +
                                                          "; row skipped"});
      continue;
    }
    // Cleared for each row, or a cell empty in this row would keep the value of the row before.
    fields.clear();
    // Stops at the shorter of the two, so an extra trailing cell is ignored and the tags past a
    // short row stay absent.
    for (size_t i = 0; i < header.size() && i < cells.size(); ++i) {
      std::string_view cell = Trim(cells[i]);
      if (cell.empty() || header[i].empty()) continue;
      if (IsWosListField(header[i])) {
        fields[header[i]] = SplitWosCell(cell);
      } else {
        fields[header[i]].emplace_back(cell);
      }
    }
    paper = Paper();
    paper.line = lines.line_number();
    MapWosRecord(fields, paper);
    ++figures.records;
    if (paper.had_references_field) ++figures.cells_per_layout[static_cast<int>(Layout::kNone)];
    sink(paper);
  }
}

}  // namespace refyears::convert
