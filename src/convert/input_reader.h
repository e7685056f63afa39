// What every input reader gives the converter: one paper at a time through a
// callback, and the figures of the input for the summary.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/file_io.h"
#include "convert/paper.h"
#include "convert/prepared_paper.h"
#include "reference/scopus_layouts.h"

namespace refyears::convert {

// The layouts of Scopus References cells, counted per input.
using reference::Layout;

enum class Format {
  kUnknown,
  kScopusCsv,
  kScopusRis,
  kWosPlain,
  kWosTab,
  kOpenAlex,
  kCrossref,
  kWosBibtex,
  kScopusBibtex
};

const char* FormatName(Format format);

// A problem with a part of the input that was skipped, for the log.
struct Skipped {
  int line = 0;
  std::string cause;
};

struct InputFigures {
  Format format = Format::kUnknown;
  int records = 0;
  std::array<int, 5> cells_per_layout{};  // indexed by Layout
  std::vector<Skipped> skipped;
  // References by ID or DOI whose cited work was not among the records given.
  long unresolved_references = 0;
  long unresolved_works = 0;  // distinct works, first seen in this input
};

using PaperSink = std::function<void(Paper&)>;
// A paper made ready (see prepared_paper.h) and the text of its record.
using PreparedSink = std::function<void(PreparedPaper&, std::string_view text)>;

// Reads the papers of `file` in its format. Throws ConvertError when the file
// cannot be read or is not what its format requires, and when it ends inside
// its first record (see CutInFirstRecord).
// The records of a CSV export are prepared on worker threads; `sink` gets
// them one by one in input order.
// The error for an input that ends inside its first record, which starts at
// `line`: the export was cut off, and no paper of it is whole.
ConvertError CutInFirstRecord(const InputFile& file, int line);

void ReadScopusCsv(InputFile& file, const PreparedSink& sink, InputFigures& figures);
void ReadScopusRis(InputFile& file, const PaperSink& sink, InputFigures& figures);
void ReadWosPlain(InputFile& file, const PaperSink& sink, InputFigures& figures);
void ReadWosTab(InputFile& file, const PaperSink& sink, InputFigures& figures);

}  // namespace refyears::convert
