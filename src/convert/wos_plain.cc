// Web of Science plain text: "FN"/"VR" header, records from "PT" to "ER",
// two-letter tags at the line start, continuation lines indented by three
// blanks, "EF" at the end (often without a final line end).
#include <string>

#include "base/text_util.h"
#include "convert/input_reader.h"
#include "convert/wos_record.h"

namespace refyears::convert {

namespace {

bool IsWosTag(std::string_view line) {
  return line.size() >= 2 && IsAsciiUpper(line[0]) &&
         (IsAsciiUpper(line[1]) || IsAsciiDigit(line[1])) && (line.size() == 2 || line[2] == ' ');
}

}  // namespace

void ReadWosPlain(InputFile& file, const PaperSink& sink, InputFigures& figures) {
  figures.format = Format::kWosPlain;
  LineReader lines(file);
  WosFields fields;
  std::string tag;
  bool in_record = false;
  int record_line = 0;
  Paper paper;
  auto emit = [&] {
    paper = Paper();
    paper.line = record_line;
    MapWosRecord(fields, paper);
    ++figures.records;
    if (paper.had_references_field) {
      ++figures.cells_per_layout[static_cast<int>(Layout::kNone)];
    }
    sink(paper);
    fields.clear();
    in_record = false;
  };
  std::string line;
  while (lines.Next(line)) {
    if (IsWosTag(line)) {
      tag = line.substr(0, 2);
      std::string value(Trim(std::string_view(line).substr(2)));
      if (tag == "PT") {
        if (in_record) emit();
        in_record = true;
        record_line = lines.line_number();
      } else if (tag == "ER") {
        if (in_record) emit();
        continue;
      } else if (tag == "EF" || tag == "FN" || tag == "VR") {
        continue;
      }
      if (in_record) fields[tag].push_back(value);
      continue;
    }
    if (!in_record || tag.empty() || line.empty()) continue;
    std::string_view text = Trim(line);
    if (text.empty()) continue;
    std::vector<std::string>& items = fields[tag];
    if (items.empty() || IsWosListField(tag)) {
      items.emplace_back(text);
    } else {
      items.back() += ' ';
      items.back() += text;
    }
  }
  if (in_record) emit();
}

}  // namespace refyears::convert
