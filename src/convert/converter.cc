#include "convert/converter.h"

#include <memory>
#include <vector>

#include "convert/convert_log.h"
#include "convert/duplicates.h"
#include "convert/file_io.h"
#include "convert/format_detect.h"
#include "convert/input_reader.h"
#include "convert/prepared_paper.h"
#include "convert/summary.h"

namespace refyears::convert {

namespace {

constexpr char kProgram[] = "refyears-convert: ";

// One input, opened and its head read; what the conversion later reads of
// it follows that head.
struct OpenInput {
  std::unique_ptr<InputFile> file;
  Format format = Format::kUnknown;
};

void ReadInput(InputFile& file, Format format, const PreparedSink& sink, InputFigures& figures) {
  // The readers of the other formats hand over whole papers, prepared here.
  std::string text;
  PreparedPaper prepared;
  PaperSink prepare = [&](Paper& paper) {
    text.clear();
    Prepare(paper, text, prepared);
    sink(prepared, text);
  };
  switch (format) {
    case Format::kScopusCsv:
      // The records are prepared on the reader's worker threads.
      ReadScopusCsv(file, sink, figures);
      break;
    case Format::kScopusRis:
      ReadScopusRis(file, prepare, figures);
      break;
    case Format::kWosPlain:
      ReadWosPlain(file, prepare, figures);
      break;
    case Format::kWosTab:
      ReadWosTab(file, prepare, figures);
      break;
    case Format::kUnknown:
      break;
  }
}

void AddTo(InputTotals& total, const InputTotals& part) {
  total.records += part.records;
  total.duplicates += part.duplicates;
  total.duplicate_references += part.duplicate_references;
  total.references += part.references;
  total.without_year += part.without_year;
  total.records_with_references += part.records_with_references;
}

}  // namespace

int Convert(const Options& options, std::ostream& messages) {
  try {
    const std::string log_path = Beside(options.output, "convert-log.csv");
    if (!options.force && PathExists(options.output)) {
      throw ConvertError(options.output + ": exists; use --force to replace it");
    }
    // Every input is opened and recognised before anything is written. Each
    // is read once: a pipe gives its bytes only once.
    std::vector<OpenInput> inputs;
    std::vector<FileIdentity> identities;
    for (const std::string& path : options.inputs) {
      OpenInput input{std::make_unique<InputFile>(path)};
      input.format = DetectFormat(input.file->head());
      if (input.format == Format::kUnknown) {
        throw ConvertError(
            path + ": not an export this program reads: " + WhyNoExport(input.file->head()));
      }
      identities.push_back(input.file->identity());
      inputs.push_back(std::move(input));
    }
    // Only a regular file is replaced, and never an input.
    CheckReplaceable(options.output, identities);
    CheckReplaceable(log_path, identities);
    OutputFile output(options.output);
    ConvertLog log(log_path);
    DuplicateFilter duplicates;
    InputTotals all;
    for (size_t i = 0; i < inputs.size(); ++i) {
      const std::string& input = options.inputs[i];
      InputFigures figures;
      InputTotals totals;
      PreparedSink sink = [&](PreparedPaper& paper, std::string_view text) {
        ++totals.records;
        // Counted before the duplicate test: an input whose papers were all
        // given before still carries references.
        if (paper.had_references_field) ++totals.records_with_references;
        if (duplicates.SeenBefore(paper.keys)) {
          ++totals.duplicates;
          totals.duplicate_references += paper.references;
          log.Add(input, paper.line,
                  "paper given before (same id, DOI or title and year); dropped");
          return;
        }
        output.Write(text);
        totals.references += paper.references;
        totals.without_year += paper.without_year;
        for (const std::string& change : paper.changes) log.Add(input, paper.line, change);
      };
      ReadInput(*inputs[i].file, inputs[i].format, sink, figures);
      for (const Skipped& skipped : figures.skipped) {
        log.Add(input, skipped.line, skipped.cause);
        messages << kProgram << "warning: " << input << ": line " << skipped.line << ": "
                 << skipped.cause << "\n";
      }
      messages << kProgram << InputSummary(input, figures, totals) << "\n";
      if (totals.records == 0) {
        messages << kProgram << "warning: " << input << " holds no records\n";
      } else if (totals.records_with_references == 0) {
        messages << kProgram << "warning: " << input
                 << " carries no cited references: the export was made without the References "
                    "field; export again as CSV with References\n";
      }
      int first_author_cells = figures.cells_per_layout[static_cast<int>(Layout::kFirstAuthorFull)];
      if (first_author_cells > 0 && first_author_cells * 2 >= totals.records_with_references) {
        messages << kProgram << "warning: " << input
                 << " gives only the first author and at most 10 references per paper: such an "
                    "export carries only part of each paper's references\n";
      }
      AddTo(all, totals);
    }
    // Both files are complete before either is put in place.
    CheckReplaceable(options.output, identities);
    CheckReplaceable(log_path, identities);
    CommitTogether({{&output, options.force}, {&log.file(), true}});
    messages << kProgram
             << TotalSummary(static_cast<int>(options.inputs.size()), all, options.output);
    if (log.rows() > 0) messages << "; " << log.rows() << " changes listed in convert-log.csv";
    messages << "\n";
    return 0;
  } catch (const ConvertError& error) {
    messages << kProgram << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    messages << kProgram << "out of memory\n";
    return 1;
  }
}

}  // namespace refyears::convert
