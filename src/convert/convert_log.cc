/*
 * Writes the change log as CSV: the constructor puts down the header, then each Add appends one
 * row and counts it, with both text cells passed through CsvCell.
 */
#include "convert/convert_log.h"

namespace refyears::convert {

std::string CsvCell(const std::string& text) {
  std::string cell = "\"";
  for (char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  cell += '"';
  return cell;
}

ConvertLog::ConvertLog(const std::string& path) : file_(path) {
  file_.Write("input,line,change\n");
}

void ConvertLog::Add(const std::string& input, int line, const std::string& change) {
  file_.Write(CsvCell(input) + "," + std::to_string(line) + "," + CsvCell(change) + "\n");
  ++rows_;
}

}  // namespace refyears::convert
