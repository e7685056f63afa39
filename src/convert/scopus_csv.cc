// Scopus CSV exports: the columns are found by their header names, since they
// vary from 21 to 54 with the era and the export options.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "convert/csv_reader.h"
#include "convert/input_reader.h"
#include "convert/names.h"
#include "convert/ordered_workers.h"
#include "convert/reference_layouts.h"
#include "convert/reference_shape.h"
#include "convert/text_util.h"

namespace refyears::convert {

namespace {

// RIS type of a Scopus document type.
std::string RisType(std::string_view document_type) {
  if (document_type == "Conference Paper" || document_type == "Conference paper" ||
      document_type == "Conference Review" || document_type == "Conference review") {
    return "CONF";
  }
  if (document_type == "Book") return "BOOK";
  if (document_type == "Book Chapter" || document_type == "Book chapter") return "CHAP";
  return "JOUR";
}

class Columns {
 public:
  explicit Columns(const std::vector<std::string>& header) {
    for (size_t i = 0; i < header.size(); ++i) index_.emplace(std::string(Trim(header[i])), i);
  }
  bool Has(const std::string& name) const { return index_.count(name) != 0; }
  // The cell of `name` in `row`, one line, "" when the column is missing or
  // holds R's missing-value mark.
  std::string Get(const std::vector<std::string>& row, const std::string& name) const {
    std::string_view cell = Raw(row, name);
    return cell == "NA" ? std::string() : OneLine(cell);
  }
  std::string_view Raw(const std::vector<std::string>& row, const std::string& name) const {
    auto found = index_.find(name);
    if (found == index_.end() || found->second >= row.size()) return {};
    return row[found->second];
  }

 private:
  std::map<std::string, size_t> index_;
};

std::vector<std::string> SplitList(const std::string& cell) { return SplitTrimmed(cell, "; "); }

void MapRecord(const Columns& columns, const std::vector<std::string>& row, Paper& paper,
               Layout& layout_hint, InputFigures& figures) {
  paper.document_type = columns.Get(row, "Document Type");
  paper.type = RisType(paper.document_type);
  paper.title = columns.Get(row, "Title");
  paper.source_title = columns.Get(row, "Source title");
  paper.abbreviated_source = columns.Get(row, "Abbreviated Source Title");
  paper.volume = columns.Get(row, "Volume");
  paper.issue = columns.Get(row, "Issue");
  paper.start_page = columns.Get(row, "Page start");
  paper.end_page = columns.Get(row, "Page end");
  paper.year = columns.Get(row, "Year");
  paper.doi = columns.Get(row, "DOI");
  paper.issn = columns.Get(row, "ISSN");
  if (paper.issn.empty()) paper.issn = columns.Get(row, "ISBN");
  paper.authors = ScopusCsvAuthors(columns.Get(row, "Authors"));
  paper.addresses = SplitList(columns.Get(row, "Affiliations"));
  paper.abstract = columns.Get(row, "Abstract");
  paper.keywords = SplitList(columns.Get(row, "Author Keywords"));
  for (std::string& keyword : SplitList(columns.Get(row, "Index Keywords"))) {
    paper.keywords.push_back(std::move(keyword));
  }
  paper.publisher = columns.Get(row, "Publisher");
  std::string cited = columns.Get(row, "Cited by");
  paper.cited_by = IsAllDigits(cited) ? cited : "";
  paper.language = columns.Get(row, "Language of Original Document");
  paper.correspondence = columns.Get(row, "Correspondence Address");
  paper.funding = columns.Get(row, "Funding Details");
  paper.url = columns.Get(row, "Link");
  paper.eid = columns.Get(row, "EID");
  std::string conference = columns.Get(row, "Conference name");
  if (!conference.empty()) paper.other_notes.push_back("Conference name: " + conference);

  std::string_view cell = Trim(columns.Raw(row, "References"));
  if (cell == "NA") cell = {};
  paper.had_references_field = !cell.empty();
  if (!cell.empty()) {
    std::string one_line = OneLine(cell);
    Layout layout = DetectLayout(one_line, layout_hint);
    layout_hint = layout;
    ++figures.cells_per_layout[static_cast<int>(layout)];
    AddReferences(paper, SplitReferences(one_line, layout));
  }
}

// A run of records shaped together on one worker thread. Each batch starts
// without a layout hint, so that the output does not depend on the number of
// threads.
struct Batch {
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;
  size_t bytes = 0;
};

struct ShapedBatch {
  std::vector<Paper> papers;
  std::array<int, 5> cells_per_layout{};
};

constexpr size_t kBatchRecords = 64;
constexpr size_t kBatchBytes = 4 << 20;

int WorkerThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores < 2 ? 1 : static_cast<int>(std::min(4u, cores - 1));
}

}  // namespace

void ReadScopusCsv(InputFile& file, const PaperSink& sink, InputFigures& figures,
                   const PaperSink& prepare) {
  figures.format = Format::kScopusCsv;
  CsvReader reader(file);
  std::vector<std::string> row;
  int line = 0;
  if (!reader.Next(row, line)) {
    throw ConvertError(file.path() + ": the CSV header row is missing or not closed");
  }
  Columns columns(row);
  if (!columns.Has("Title")) {
    throw ConvertError(file.path() +
                       ": not a Scopus CSV export: no \"Title\" column in its header");
  }
  size_t width = row.size();
  int threads = WorkerThreads();
  OrderedWorkers<Batch, ShapedBatch> workers(
      threads, static_cast<size_t>(2 * threads),
      [&columns, &prepare](Batch& batch) {
        ShapedBatch shaped;
        InputFigures counts;
        Layout hint = Layout::kNone;
        shaped.papers.resize(batch.rows.size());
        for (size_t i = 0; i < batch.rows.size(); ++i) {
          shaped.papers[i].line = batch.lines[i];
          MapRecord(columns, batch.rows[i], shaped.papers[i], hint, counts);
          if (prepare) prepare(shaped.papers[i]);
        }
        shaped.cells_per_layout = counts.cells_per_layout;
        return shaped;
      },
      [&sink, &figures](ShapedBatch& shaped) {
        for (size_t i = 0; i < shaped.cells_per_layout.size(); ++i) {
          figures.cells_per_layout[i] += shaped.cells_per_layout[i];
        }
        for (Paper& paper : shaped.papers) {
          ++figures.records;
          sink(paper);
        }
      });
  Batch batch;
  while (reader.Next(row, line)) {
    if (row.size() == 1 && Trim(row[0]).empty()) continue;  // an empty line
    if (row.size() + 1 < width / 2) {
      figures.skipped.push_back({line, "a record of " + std::to_string(row.size()) +
                                           " cells where the header has " + std::to_string(width) +
                                           "; record skipped"});
      continue;
    }
    for (const std::string& cell : row) batch.bytes += cell.size();
    batch.rows.push_back(std::move(row));
    batch.lines.push_back(line);
    row.clear();
    if (batch.rows.size() >= kBatchRecords || batch.bytes >= kBatchBytes) {
      workers.Push(std::move(batch));
      batch = Batch();
    }
  }
  if (!batch.rows.empty()) workers.Push(std::move(batch));
  workers.Finish();
  if (reader.ended_in_open_quote()) {
    figures.skipped.push_back({reader.malformed_line(),
                               "a quoted cell is not closed before the end of the file; "
                               "the record that starts here was skipped"});
  }
}

}  // namespace refyears::convert
