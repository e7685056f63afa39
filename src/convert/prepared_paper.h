// A paper made ready for the output on any thread: its record text appended
// to a shared buffer, the keys by which duplicates are found, and what the
// summary and the log need. The thread that keeps the order then only looks
// up the keys, copies the text and counts.
#pragma once

#include <string>
#include <vector>

#include "convert/duplicates.h"
#include "convert/paper.h"

namespace refyears::convert {

struct PreparedPaper {
  int line = 0;  // line of the input where the record starts
  DuplicateKeys keys;
  size_t text_begin = 0;  // the record's text in the buffer it was appended to
  size_t text_end = 0;
  long references = 0;
  long without_year = 0;
  bool had_references_field = false;
  std::vector<std::string> changes;  // for the log, when the paper is written
};

// Formats `paper` onto the end of `text` and fills `prepared`.
void Prepare(Paper& paper, std::string& text, PreparedPaper& prepared);

}  // namespace refyears::convert
