/*
 * Routes an input to its reader, builds the table of cited works and words the messages about
 * both. Citing OpenAlex works carry only IDs for their references, so CheckCitedGiven refuses them
 * when no cited records are named, and LoadCited has to have filled the CitedWorks before
 * ReadFreeInput passes it on. The readers leave their counts in an InputFigures, from which
 * ReportUnresolved makes its warning.
 */
#include "convert/free_inputs.h"

#include "convert/format_detect.h"
#include "convert/free_formats.h"
#include "convert/free_readers.h"

namespace refyears::convert {

namespace {

constexpr char kProgram[] = "refyears-convert: ";

}  // namespace

void ReadFreeInput(InputFile& file, Format format, CitedWorks& cited, const PaperSink& sink,
                   InputFigures& figures) {
  switch (format) {
    case Format::kOpenAlex:
      ReadOpenAlex(file, cited, sink, figures);
      break;
    case Format::kCrossref:
      ReadCrossref(file, cited, sink, figures);
      break;
    case Format::kWosBibtex:
    case Format::kScopusBibtex:
      ReadBibtex(file, format, sink, figures);
      break;
    // Formats not listed above do nothing here: the sink gets no paper and the figures stay as
    // they were, so a caller must route them elsewhere.
    default:
      break;
  }
}

// `formats` runs parallel to options.inputs: formats[i] must belong to inputs[i], because the
// refusal takes the path by that index. The first OpenAlex input found is the one named.
void CheckCitedGiven(const Options& options, const std::vector<Format>& formats) {
  if (!options.cited.empty()) return;
  for (size_t i = 0; i < formats.size(); ++i) {
    if (formats[i] != Format::kOpenAlex) continue;
    throw ConvertError(options.inputs[i] +
                       ": refused: OpenAlex works name their cited works by ID only, so the years "
                       "come from the cited works' own records: give them with --cited FILE "
                       "(refyears-fetch writes them as cited.jsonl beside works.jsonl)");
  }
}

CitedWorks LoadCited(const std::vector<std::string>& paths, std::ostream& messages,
                     std::vector<FileIdentity>& identities) {
  CitedWorks cited;
  for (const std::string& path : paths) {
    InputFile file(path);
    Format format = DetectFormat(file.head());
    if (format != Format::kOpenAlex && format != Format::kCrossref) {
      throw ConvertError(path +
                         ": not the records of cited works: --cited takes OpenAlex or "
                         "Crossref works (JSON or JSON Lines)");
    }
    identities.push_back(file.identity());
    InputFigures figures;
    // The growth of the table, not the record count, gives the "new" figure: 500 records read
    // while the size goes from 100 to 580 report 480 new.
    size_t before = cited.size();
    if (format == Format::kOpenAlex) {
      LoadOpenAlexCited(file, cited, figures);
    } else {
      LoadCrossrefCited(file, cited, figures);
    }
    for (const Skipped& skipped : figures.skipped) {
      messages << kProgram << "warning: " << path << ": line " << skipped.line << ": "
               << skipped.cause << "\n";
    }
    messages << kProgram << path << ": " << FormatName(format) << ": " << figures.records
             << " cited works' records read, " << cited.size() - before << " new\n";
  }
  return cited;
}

void ReportUnresolved(const std::string& input, const InputFigures& figures,
                      std::ostream& messages) {
  if (figures.unresolved_references == 0) return;
  messages << kProgram << "warning: " << input << ": " << figures.unresolved_references
           << " references not found among the cited works' records (" << figures.unresolved_works
           << " works not listed before): written without a year; each work is listed in "
              "convert-log.csv\n";
}

}  // namespace refyears::convert
