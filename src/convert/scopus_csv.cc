// Scopus CSV exports: the columns are found by their header names, since they
// vary from 21 to 54 with the era and the export options.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/cores.h"
#include "base/text_util.h"
#include "convert/csv_authors.h"
#include "convert/csv_reader.h"
#include "convert/input_reader.h"
#include "convert/ordered_workers.h"
#include "convert/paper_references.h"
#include "convert/prepared_paper.h"
#include "reference/scopus_layouts.h"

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

// The columns the converter reads, found once by their header names.
enum Column {
  kDocumentType,
  kTitle,
  kSourceTitle,
  kAbbreviatedSource,
  kVolume,
  kIssue,
  kPageStart,
  kPageEnd,
  kYear,
  kDoi,
  kIssn,
  kIsbn,
  kAuthors,
  kAffiliations,
  kAbstract,
  kAuthorKeywords,
  kIndexKeywords,
  kPublisher,
  kCitedBy,
  kLanguage,
  kCorrespondence,
  kFunding,
  kLink,
  kEid,
  kConference,
  kReferences,
  kPublicationStage,
  kColumnCount
};

constexpr const char* kColumnNames[kColumnCount] = {
    "Document Type",
    "Title",
    "Source title",
    "Abbreviated Source Title",
    "Volume",
    "Issue",
    "Page start",
    "Page end",
    "Year",
    "DOI",
    "ISSN",
    "ISBN",
    "Authors",
    "Affiliations",
    "Abstract",
    "Author Keywords",
    "Index Keywords",
    "Publisher",
    "Cited by",
    "Language of Original Document",
    "Correspondence Address",
    "Funding Details",
    "Link",
    "EID",
    "Conference name",
    "References",
    "Publication Stage",
};

// One record of the export: its cells in the reader's shared buffer.
struct Row {
  const CsvRecords* records;
  size_t record;
  size_t size() const { return records->cells(record); }
  std::string_view operator[](size_t i) const { return records->cell(record, i); }
};

class Columns {
 public:
  explicit Columns(const std::vector<std::string>& header) {
    std::map<std::string, size_t, std::less<>> index;
    // The first column of a name wins, as a map keeps the first one put in.
    for (size_t i = 0; i < header.size(); ++i) index.emplace(std::string(Trim(header[i])), i);
    for (int column = 0; column < kColumnCount; ++column) {
      auto found = index.find(std::string_view(kColumnNames[column]));
      at_[column] = found == index.end() ? kMissing : found->second;
    }
  }
  bool Has(Column column) const { return at_[column] != kMissing; }
  // The cell of `column` in `row`, one line, "" when the column is missing or
  // holds R's missing-value mark.
  std::string Get(const Row& row, Column column) const {
    std::string_view cell = Raw(row, column);
    return cell == "NA" ? std::string() : OneLine(cell);
  }
  std::string_view Raw(const Row& row, Column column) const {
    size_t at = at_[column];
    if (at == kMissing || at >= row.size()) return {};
    return row[at];
  }

 private:
  static constexpr size_t kMissing = static_cast<size_t>(-1);
  std::array<size_t, kColumnCount> at_{};
};

std::vector<std::string> SplitList(const std::string& cell) { return SplitTrimmed(cell, "; "); }

void MapRecord(const Columns& columns, const Row& row, Paper& paper, Layout& layout_hint,
               InputFigures& figures) {
  paper.document_type = columns.Get(row, kDocumentType);
  paper.type = RisType(paper.document_type);
  paper.in_press = FoldKey(columns.Get(row, kPublicationStage)) == "articleinpress";
  paper.title = columns.Get(row, kTitle);
  paper.source_title = columns.Get(row, kSourceTitle);
  paper.abbreviated_source = columns.Get(row, kAbbreviatedSource);
  paper.volume = columns.Get(row, kVolume);
  paper.issue = columns.Get(row, kIssue);
  paper.start_page = columns.Get(row, kPageStart);
  paper.end_page = columns.Get(row, kPageEnd);
  paper.year = columns.Get(row, kYear);
  paper.doi = columns.Get(row, kDoi);
  paper.issn = columns.Get(row, kIssn);
  if (paper.issn.empty()) paper.issn = columns.Get(row, kIsbn);
  paper.authors = ScopusCsvAuthors(columns.Get(row, kAuthors));
  paper.addresses = SplitList(columns.Get(row, kAffiliations));
  paper.abstract = columns.Get(row, kAbstract);
  paper.keywords = SplitList(columns.Get(row, kAuthorKeywords));
  for (std::string& keyword : SplitList(columns.Get(row, kIndexKeywords))) {
    paper.keywords.push_back(std::move(keyword));
  }
  paper.publisher = columns.Get(row, kPublisher);
  std::string cited = columns.Get(row, kCitedBy);
  paper.cited_by = IsAllDigits(cited) ? cited : "";
  paper.language = columns.Get(row, kLanguage);
  paper.correspondence = columns.Get(row, kCorrespondence);
  paper.funding = columns.Get(row, kFunding);
  paper.url = columns.Get(row, kLink);
  paper.eid = columns.Get(row, kEid);
  std::string conference = columns.Get(row, kConference);
  if (!conference.empty()) paper.other_notes.push_back("Conference name: " + conference);

  std::string_view cell = Trim(columns.Raw(row, kReferences));
  if (cell == "NA") cell = {};
  paper.had_references_field = !cell.empty();
  if (!cell.empty()) {
    std::string one_line = OneLine(cell);
    Layout layout = reference::DetectLayout(one_line, layout_hint);
    layout_hint = layout;
    ++figures.cells_per_layout[static_cast<int>(layout)];
    AddReferences(paper, reference::SplitReferences(one_line, layout));
  }
}

// A run of records shaped together on one worker thread. Each batch starts
// without a layout hint, so that the output does not depend on the number of
// threads.
struct ShapedBatch {
  std::string text;  // the records' text, one after the other
  std::vector<PreparedPaper> papers;
  std::array<int, 5> cells_per_layout{};
};

constexpr size_t kBatchRecords = 64;
constexpr size_t kBatchBytes = 4 << 20;

// A worker per core, up to eight: the thread that reads and keeps the order
// and the one that writes need little of a core, and beyond eight workers
// they are the ones waited for.
int WorkerThreads() {
  unsigned cores = UsableCores();
  return cores < 2 ? 1 : static_cast<int>(std::min(8u, cores));
}

}  // namespace

void ReadScopusCsv(InputFile& file, const PreparedSink& sink, InputFigures& figures) {
  figures.format = Format::kScopusCsv;
  CsvReader reader(file);
  std::vector<std::string> header;
  int line = 0;
  if (!reader.Next(header, line)) {
    throw ConvertError(file.path() + ": the CSV header row is missing or not closed");
  }
  Columns columns(header);
  if (!columns.Has(kTitle)) {
    throw ConvertError(file.path() +
                       ": not a Scopus CSV export: no \"Title\" column in its header");
  }
  size_t width = header.size();
  int threads = WorkerThreads();
  OrderedWorkers<CsvRecords, ShapedBatch> workers(
      threads, static_cast<size_t>(2 * threads),
      [&columns](CsvRecords& batch) {
        ShapedBatch shaped;
        InputFigures counts;
        Layout hint = Layout::kNone;
        shaped.papers.resize(batch.size());
        for (size_t i = 0; i < batch.size(); ++i) {
          Paper paper;
          paper.line = batch.line(i);
          MapRecord(columns, Row{&batch, i}, paper, hint, counts);
          Prepare(paper, shaped.text, shaped.papers[i]);
        }
        shaped.cells_per_layout = counts.cells_per_layout;
        return shaped;
      },
      [&sink, &figures](ShapedBatch& shaped) {
        for (size_t i = 0; i < shaped.cells_per_layout.size(); ++i) {
          figures.cells_per_layout[i] += shaped.cells_per_layout[i];
        }
        std::string_view text = shaped.text;
        for (PreparedPaper& paper : shaped.papers) {
          ++figures.records;
          sink(paper, text.substr(paper.text_begin, paper.text_end - paper.text_begin));
        }
      });
  CsvRecords batch;
  int records = 0;         // not counting empty lines
  int first_cut_line = 0;  // where the first record starts, when the end of the file cut it
  while (reader.NextInto(batch)) {
    size_t last = batch.size() - 1;
    size_t cells = batch.cells(last);
    if (cells == 1 && Trim(batch.cell(last, 0)).empty()) {  // an empty line
      batch.DropLast();
      continue;
    }
    ++records;
    // A cell too many or too few (a quote not doubled, a hand edit) would
    // put every later cell under the wrong column.
    if (cells != width) {
      bool cut = cells < width && reader.ended_without_line_end();
      if (cut && records == 1) first_cut_line = batch.line(last);
      figures.skipped.push_back(
          {batch.line(last), "a record of " + std::to_string(cells) +
                                 " cells where the header has " + std::to_string(width) +
                                 (cut ? "; the file ends inside it" : "") + "; record skipped"});
      batch.DropLast();
      continue;
    }
    if (batch.size() >= kBatchRecords || batch.bytes() >= kBatchBytes) {
      size_t bytes = batch.bytes();
      workers.Push(std::move(batch));
      // Room for a batch like this one, so that it grows without copies.
      batch = CsvRecords();
      batch.Reserve(std::min(bytes + bytes / 4, kBatchBytes), (width + 1) * kBatchRecords,
                    kBatchRecords);
    }
  }
  if (!batch.empty()) workers.Push(std::move(batch));
  workers.Finish();
  if (reader.ended_in_open_quote() && records == 0) first_cut_line = reader.malformed_line();
  if (first_cut_line != 0) {
    throw CutInFirstRecord(file, first_cut_line);
  }
  if (reader.ended_in_open_quote()) {
    figures.skipped.push_back({reader.malformed_line(),
                               "a quoted cell is not closed before the end of the file; "
                               "the record that starts here was skipped"});
  }
}

}  // namespace refyears::convert
