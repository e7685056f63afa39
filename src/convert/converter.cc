/*
 * Runs a whole conversion in phases: open and recognise every input, load the cited works, read
 * the inputs one after another, report, then put output and log in place together. ReadInput picks
 * the reader for a format and brings its papers to the sink in prepared form. The sink in Convert
 * asks the duplicate filter about each paper and writes, drops or replaces it, adjusting the
 * totals per input. Failures travel as exceptions to the end of Convert, which turns them into a
 * message and exit code 1.
 */
#include "convert/converter.h"

#include <memory>
#include <vector>

#include "convert/convert_log.h"
#include "convert/duplicates.h"
#include "convert/file_io.h"
#include "convert/format_detect.h"
#include "convert/free_formats.h"
#include "convert/free_inputs.h"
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

void ReadInput(InputFile& file, Format format, CitedWorks& cited, const PreparedSink& sink,
               InputFigures& figures) {
  // The readers of the other formats hand over whole papers, prepared here.
  std::string text;
  PreparedPaper prepared;
  // Adapts readers that deliver a Paper to the sink, which wants prepared text. Text and prepared
  // paper are reused from paper to paper, so what the sink receives holds only during its call and
  // must be copied if it is needed longer.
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
    case Format::kOpenAlex:
    case Format::kCrossref:
    case Format::kWosBibtex:
    case Format::kScopusBibtex:
      ReadFreeInput(file, format, cited, prepare, figures);
      break;
    // Does not occur, as Convert has already thrown for an unknown format; the case keeps the
    // switch complete.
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

// The order of the phases matters: everything that can be refused from the options and the heads
// of the inputs is checked before the output is opened, and nothing is put in place until every
// input has been read.
int Convert(const Options& given, std::ostream& messages) {
  try {
    Options options = given;
    std::string folder_message;
    if (!ExpandFolders(options, folder_message)) throw ConvertError(folder_message);
    const std::string log_path = Beside(options.output, "convert-log.csv");
    // Checked before the inputs are opened, so a forgotten --force shows at once and not after a
    // long run.
    if (!options.force && PathExists(options.output)) {
      throw ConvertError(options.output + ": exists; use --force to replace it");
    }
    // Every input is opened and recognised before anything is written. Each
    // is read once: a pipe gives its bytes only once.
    std::vector<OpenInput> inputs;
    std::vector<FileIdentity> identities;
    for (const std::string& path : options.inputs) {
      // The file stays open from here to its reading, because opening a pipe again would not bring
      // back the bytes of the head.
      OpenInput input{std::make_unique<InputFile>(path)};
      input.format = DetectFormat(input.file->head());
      if (input.format == Format::kUnknown) {
        std::string refusal = RefusalReason(input.file->head());
        throw ConvertError(path + ": " +
                           (refusal.empty() ? "not an export this program reads: " +
                                                  WhyNoExport(input.file->head())
                                            : "refused: " + refusal));
      }
      for (const OpenInput& earlier : inputs) {
        // A pipe named twice would give each name part of its bytes.
        const FileIdentity &a = earlier.file->identity(), &b = input.file->identity();
        // Compares device and inode rather than paths, so a pipe reached by two names is noticed
        // too. A regular file may be given twice, since each opening reads it from the start.
        if (!input.file->is_regular() && a.device == b.device && a.inode == b.inode) {
          throw ConvertError(path + ": is given twice, and a pipe can be read only once");
        }
      }
      identities.push_back(input.file->identity());
      inputs.push_back(std::move(input));
    }
    std::vector<Format> formats;
    for (const OpenInput& input : inputs) formats.push_back(input.format);
    CheckCitedGiven(options, formats);
    CitedWorks cited = LoadCited(options.cited, messages, identities);
    // Only a regular file is replaced, and never an input.
    CheckReplaceable(options.output, identities);
    CheckReplaceable(log_path, identities);
    OutputFile output(options.output);
    ConvertLog log(log_path);
    DuplicateFilter duplicates;
    // Counted per input when all are read: a later copy of a paper can take
    // the place of one written from an earlier input.
    std::vector<InputTotals> totals(inputs.size());
    std::vector<InputFigures> figures(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
      const std::string& input = options.inputs[i];
      // Called once per paper while ReadInput runs. It captures by reference, so totals, figures
      // and inputs must keep their size during the reading.
      PreparedSink sink = [&](PreparedPaper& paper, std::string_view text) {
        InputTotals& own = totals[i];
        ++own.records;
        // Counted before the duplicate test: an input whose papers were all
        // given before still carries references.
        if (paper.had_references_field) ++own.records_with_references;
        // The range is where the text will lie if it is written next: at an output size of 1000, a
        // text of 200 bytes takes 1000 to 1200. Cut() may later remove the paper by this range, so
        // nothing else may be written to the output before Write(text).
        PaperCopy copy{static_cast<int>(i),         paper.line,       output.size(),
                       output.size() + text.size(), paper.references, paper.without_year};
        Verdict verdict = duplicates.Offer(paper.keys, copy);
        // A dropped paper leaves just its duplicate row in the log; the return skips its text, its
        // references and its list of changes.
        if (verdict.kind == Verdict::kDropped) {
          ++own.duplicates;
          own.duplicate_references += paper.references;
          log.Add(input, paper.line,
                  DuplicateNote(verdict, copy, paper.keys.in_press, options.inputs));
          return;
        }
        // The earlier copy was already counted as written, so its figures move over. If it came
        // from input 0 with 30 references, 2 of them without a year, that input gains one
        // duplicate and 30 duplicate references and loses 30 references and 2 without year. Its
        // record count stays, as the record was read. The log row names the input and line of the
        // copy taken out, not of the new one.
        if (verdict.kind == Verdict::kReplaces) {
          const PaperCopy& dropped = verdict.other;
          output.Cut({dropped.output_begin, dropped.output_end});
          InputTotals& theirs = totals[static_cast<size_t>(dropped.input)];
          ++theirs.duplicates;
          theirs.duplicate_references += dropped.references;
          theirs.references -= dropped.references;
          theirs.without_year -= dropped.without_year;
          log.Add(options.inputs[static_cast<size_t>(dropped.input)], dropped.line,
                  DuplicateNote(verdict, copy, paper.keys.in_press, options.inputs));
        }
        output.Write(text);
        own.references += paper.references;
        own.without_year += paper.without_year;
        for (const std::string& change : paper.changes) log.Add(input, paper.line, change);
      };
      ReadInput(*inputs[i].file, inputs[i].format, cited, sink, figures[i]);
      // Skipped records are known once the reader has returned; each goes into the log and to the
      // messages.
      for (const Skipped& skipped : figures[i].skipped) {
        log.Add(input, skipped.line, skipped.cause);
        messages << kProgram << "warning: " << input << ": line " << skipped.line << ": "
                 << skipped.cause << "\n";
      }
    }
    InputTotals all;
    // Has to follow the reading of all inputs, since a paper of the last one may still have
    // lowered the totals of the first.
    for (size_t i = 0; i < options.inputs.size(); ++i) {
      const std::string& input = options.inputs[i];
      messages << kProgram << InputSummary(input, figures[i], totals[i]) << "\n";
      ReportUnresolved(input, figures[i], messages);
      if (totals[i].records == 0) {
        messages << kProgram << "warning: " << input << " holds no records\n";
      } else if (totals[i].records_with_references == 0) {
        messages << kProgram << "warning: " << input
                 << " carries no cited references: the export was made without the References "
                    "field; export again as CSV with References\n";
      }
      int first_author_cells =
          figures[i].cells_per_layout[static_cast<int>(Layout::kFirstAuthorFull)];
      // Warns when at least half of the papers with references have this layout: 5 of 10 does (10
      // >= 10), 4 of 10 does not (8 < 10). The test for more than zero keeps an input without any
      // references out, where 0 >= 0 would hold.
      if (first_author_cells > 0 && first_author_cells * 2 >= totals[i].records_with_references) {
        messages << kProgram << "warning: " << input
                 << " gives only the first author and at most 10 references per paper: such an "
                    "export carries only part of each paper's references\n";
      }
      AddTo(all, totals[i]);
    }
    // Both files are complete before either is put in place.
    CheckReplaceable(options.output, identities);
    CheckReplaceable(log_path, identities);
    // Just the output depends on --force; an existing log is replaced either way, which is why the
    // check at the start looks at the output alone.
    CommitTogether({{&output, options.force}, {&log.file(), true}});
    messages << kProgram
             << TotalSummary(static_cast<int>(options.inputs.size()), all, options.output);
    // Continues the line of the total summary, which is ended below in both cases.
    if (log.rows() > 0) {
      messages << "; " << log.rows() << (log.rows() == 1 ? " change" : " changes")
               << " listed in convert-log.csv";
    }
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
