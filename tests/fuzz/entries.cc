#include "entries.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "convert/cited_works.h"
#include "convert/convert_error.h"
#include "convert/free_readers.h"
#include "convert/input_file.h"
#include "convert/input_reader.h"
#include "convert/ris_writer.h"
#include "match/reference_parser.h"
#include "match/work_matcher.h"
#include "reference/scopus_layouts.h"
#include "reference/wos_reference.h"
#include "reference/writing.h"
#include "report/run_tables.h"
#include "report/tables.h"
#include "report/works_pass.h"

namespace refyears::fuzz {
namespace {

// The input as a file the readers open by name: a memory file, reached as
// /proc/self/fd/N, so that each open starts at its first byte as a file on
// disk does. Made once; each input overwrites it.
class MemoryInput {
 public:
  MemoryInput() {
    fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  void Set(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
  }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

const std::string& InputPath(const uint8_t* data, size_t size) {
  static MemoryInput input;
  input.Set(data, size);
  return input.path();
}

// Runs `read` on the input opened as an export: a ConvertError is a refusal
// with its message, and sound; any other exception is a fault.
std::string ReadExport(const uint8_t* data, size_t size,
                       const std::function<void(const std::string& path)>& read) {
  const std::string& path = InputPath(data, size);
  try {
    read(path);
  } catch (const convert::ConvertError&) {
  } catch (const std::exception& failure) {
    return std::string("an exception escaped the reader: ") + failure.what();
  }
  return "";
}

// Writes every paper as the converter would, so that the writer sees what
// the readers make of damaged records.
void WritePaper(convert::Paper& paper) {
  static std::string record;
  record.clear();
  convert::AppendRecord(paper, record);
}
const convert::PaperSink& PaperWriter() {
  static const convert::PaperSink writer = [](convert::Paper& paper) { WritePaper(paper); };
  return writer;
}

template <void (*kRead)(convert::InputFile&, const convert::PaperSink&, convert::InputFigures&)>
std::string Export(const uint8_t* data, size_t size) {
  return ReadExport(data, size, [](const std::string& path) {
    convert::InputFile file(path);
    convert::InputFigures figures;
    kRead(file, PaperWriter(), figures);
  });
}

std::string ScopusCsv(const uint8_t* data, size_t size) {
  return ReadExport(data, size, [](const std::string& path) {
    convert::InputFile file(path);
    convert::InputFigures figures;
    convert::ReadScopusCsv(
        file, [](convert::PreparedPaper&, std::string_view) {}, figures);
  });
}

// OpenAlex and Crossref: the input as the cited works' file and then as the
// citing works', looked up in what the first pass loaded.
template <void (*kLoad)(convert::InputFile&, convert::CitedWorks&, convert::InputFigures&),
          void (*kRead)(convert::InputFile&, convert::CitedWorks&, const convert::PaperSink&,
                        convert::InputFigures&)>
std::string FreeData(const uint8_t* data, size_t size) {
  return ReadExport(data, size, [](const std::string& path) {
    convert::CitedWorks cited;
    convert::InputFigures figures;
    try {
      convert::InputFile works(path);
      kLoad(works, cited, figures);
    } catch (const convert::ConvertError&) {
    }
    convert::InputFile file(path);
    kRead(file, cited, PaperWriter(), figures);
  });
}

std::string Bibtex(const uint8_t* data, size_t size) {
  return ReadExport(data, size, [](const std::string& path) {
    for (convert::Format format : {convert::Format::kWosBibtex, convert::Format::kScopusBibtex}) {
      try {
        convert::InputFile file(path);
        convert::InputFigures figures;
        convert::ReadBibtex(file, format, PaperWriter(), figures);
      } catch (const convert::ConvertError&) {
      }
    }
  });
}

// A written reference must fit the line the run reads back whole.
std::string CheckFinished(reference::Parts parts) {
  std::vector<std::string> changes;
  const reference::CitedReference reference = reference::FinishReference(std::move(parts), changes);
  if (reference.text.size() > reference::kMaxReferenceBytes) {
    return "a reference of " + std::to_string(reference.text.size()) + " bytes was written";
  }
  return "";
}

// The input as the References cell of a Scopus CSV record, split in the
// layout it shows (when it shows one of the four, that split comes among
// them) and in each of the four, and as one Web of Science reference.
std::string Layouts(const uint8_t* data, size_t size) {
  const std::string_view cell(reinterpret_cast<const char*>(data), size);
  const reference::Layout detected = reference::DetectLayout(cell, reference::Layout::kNone);
  const reference::Layout four[] = {reference::Layout::kClassic, reference::Layout::kYearLast,
                                    reference::Layout::kSplitAuthors,
                                    reference::Layout::kFirstAuthorFull};
  std::vector<reference::Layout> layouts(std::begin(four), std::end(four));
  if (std::find(layouts.begin(), layouts.end(), detected) == layouts.end()) {
    layouts.insert(layouts.begin(), detected);
  }
  for (reference::Layout layout : layouts) {
    for (reference::Parts& parts : reference::SplitReferences(cell, layout)) {
      std::string fault = CheckFinished(std::move(parts));
      if (!fault.empty())
        return std::string("layout ") + reference::LayoutName(layout) + ": " + fault;
    }
  }
  return CheckFinished(reference::WosReferenceParts(cell));
}

std::string Reference(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static match::ParsedReference reused;
  match::ParseReferenceInto(text, &reused);
  const match::ParsedReference fresh = match::ParseReference(text);
  if (fresh.doi != reused.doi || fresh.surname != reused.surname || fresh.year != reused.year ||
      fresh.title_words != reused.title_words || fresh.source != reused.source) {
    return "a parse into reused buffers differs from a fresh one";
  }
  for (const std::string& doi : {fresh.doi, match::FindDoi(text)}) {
    if (!doi.empty() && doi.compare(0, 3, "10.") != 0) return "a DOI without 10.: " + doi;
  }
  return "";
}

// The folder of the "tables" target, in memory where the machine has one.
const std::string& TableFolder() {
  // Made once and never freed: the exit handler that removes the folder runs
  // after the statics are gone.
  static const std::string* folder = [] {
    const char* shm = "/dev/shm";
    std::string pattern =
        std::string(access(shm, W_OK) == 0 ? shm : "/tmp") + "/refyears-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TableFolder(), ignored);
    });
    return new std::string(pattern);
  }();
  return *folder;
}

// What the report reads of a run's tables, in its order, until a check
// fails: a failure with its message is sound, whatever the tables.
void ReadTables(const std::string& out, std::string& error) {
  if (!report::CheckRunTables(&error)) return;
  report::CitingYears citing;
  if (!report::ReadCitingYears("ti.dbf", &citing, &error)) return;
  std::map<int, uint64_t> stored, planned;
  if (!report::ReadSeriesTable("rpys.dbf", &stored, &error)) return;
  for (const auto& [year, n] : stored) {
    if (n > 0 && year > 0) planned[year] = n;
  }
  if (planned.empty()) {
    report::CitedCounts counts;
    if (report::CountCited("cr.dbf", citing, &counts, &error)) {
      report::SameCounts(stored, counts.per_year, &error);
    }
    return;
  }
  std::optional<std::pair<int, int>> range;
  if (!report::ReadRange("median.dbf", stored, &range, &error)) return;
  report::WorksPassInput works;
  works.cr_path = "cr.dbf";
  works.out_dir = out;
  const match::Decisions no_decisions;  // the report's without --merges
  works.decisions = &no_decisions;
  works.citing = &citing;
  works.planned_rows = &planned;
  works.first = range ? range->first : planned.begin()->first;
  works.last = range ? range->second : planned.rbegin()->first;
  works.budget_bytes = 64 << 10;  // small, so that the pass also sorts into files
  report::WorksPassResult pass;
  if (!report::WriteWorks(works, &pass, &error)) return;
  report::SameCounts(stored, pass.counts.per_year, &error);
}

// REFYEARS_FUZZ_SAY=1 prints where the reading stopped, to see how deep the
// seeds reach.
void ReadLikeTheReport(const std::string& out) {
  std::string error;
  ReadTables(out, error);
  static const bool say = std::getenv("REFYEARS_FUZZ_SAY") != nullptr;
  if (say) std::fprintf(stderr, "tables: %s\n", error.empty() ? "read whole" : error.c_str());
}

// The input as the tables of a run (ti, cr, rpys, median and ti's memo file,
// split at kTableSeparator; a file not given is missing), read as the report
// reads them.
std::string Tables(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"ti.dbf", "cr.dbf", "rpys.dbf", "median.dbf", "ti.dbt"};
  const std::string& folder = TableFolder();
  const std::string out = folder + "/out";
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (const char* name : kNames) {
    const std::string path = folder + "/" + name;
    if (rest.data() == nullptr) {
      std::filesystem::remove(path);
      continue;
    }
    const size_t end = rest.find(kTableSeparator);
    const std::string_view table = rest.substr(0, end);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(table.data(), 1, table.size(), file) != table.size() ||
        std::fclose(file) != 0) {
      return "cannot write " + path;
    }
    rest = end == std::string_view::npos ? std::string_view()
                                         : rest.substr(end + kTableSeparator.size());
  }
  std::error_code ignored;
  std::filesystem::remove_all(out, ignored);
  std::filesystem::create_directory(out);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  std::string fault;
  try {
    ReadLikeTheReport(out);
  } catch (const std::exception& failure) {
    fault = std::string("an exception escaped the report's reading: ") + failure.what();
  }
  std::filesystem::current_path(before);
  return fault;
}

const Target kTargets[] = {
    {"scopus-csv", ScopusCsv},
    {"scopus-ris", Export<convert::ReadScopusRis>},
    {"wos-plain", Export<convert::ReadWosPlain>},
    {"wos-tab", Export<convert::ReadWosTab>},
    {"openalex", FreeData<convert::LoadOpenAlexCited, convert::ReadOpenAlex>},
    {"crossref", FreeData<convert::LoadCrossrefCited, convert::ReadCrossref>},
    {"bibtex", Bibtex},
    {"layouts", Layouts},
    {"reference", Reference},
    {"tables", Tables},
    {nullptr, nullptr},
};

}  // namespace

const Target* AllTargets() { return kTargets; }

const Target* FindTarget(std::string_view name) {
  for (const Target* target = kTargets; target->name != nullptr; ++target) {
    if (name == target->name) return target;
  }
  return nullptr;
}

}  // namespace refyears::fuzz
