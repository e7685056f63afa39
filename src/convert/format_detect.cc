#include "convert/format_detect.h"

#include <string>

#include "convert/byte_source.h"
#include "convert/free_formats.h"
#include "convert/text_util.h"

namespace refyears::convert {

namespace {

constexpr size_t kHeadSize = 64 * 1024;

bool IsRisTagLine(std::string_view line) {
  return line.size() >= 5 && IsAsciiUpper(line[0]) &&
         (IsAsciiUpper(line[1]) || IsAsciiDigit(line[1])) && line.substr(2, 3) == "  -";
}

// The cells of a CSV header line, quotes removed (header names hold no commas).
bool HeaderHas(std::string_view header, std::string_view name) {
  for (const std::string& cell : SplitTrimmed(header, ",")) {
    std::string_view bare = cell;
    if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"') {
      bare = bare.substr(1, bare.size() - 2);
    }
    if (bare == name) return true;
  }
  return false;
}

}  // namespace

const char* FormatName(Format format) {
  switch (format) {
    case Format::kScopusCsv:
      return "Scopus CSV";
    case Format::kScopusRis:
      return "Scopus RIS";
    case Format::kWosPlain:
      return "Web of Science plain text";
    case Format::kWosTab:
      return "Web of Science tab-delimited";
    case Format::kOpenAlex:
      return "OpenAlex works";
    case Format::kCrossref:
      return "Crossref works";
    case Format::kWosBibtex:
      return "Web of Science BibTeX";
    case Format::kScopusBibtex:
      return "Scopus BibTeX";
    case Format::kUnknown:
      break;
  }
  return "unknown";
}

Format DetectFormat(std::string_view head) {
  if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  Format free = DetectFreeFormat(head);
  if (free != Format::kUnknown) return free;
  if (!RefusalReason(head).empty()) return Format::kUnknown;
  // The first line that holds anything.
  size_t at = 0;
  std::string_view first;
  while (at < head.size()) {
    size_t end = head.find_first_of("\r\n", at);
    std::string_view line =
        head.substr(at, end == std::string_view::npos ? head.size() - at : end - at);
    at = end == std::string_view::npos ? head.size() : end + 1;
    if (!Trim(line).empty()) {
      first = line;
      break;
    }
  }
  if (first.empty()) return Format::kUnknown;
  if (StartsWith(first, "FN ") || StartsWith(first, "PT ") || first == "FN") {
    return Format::kWosPlain;
  }
  if (StartsWith(first, "PT\t") && first.find("\tTI\t") != std::string_view::npos) {
    return Format::kWosTab;
  }
  // RIS starts with TY; an edited export may start its records with another
  // tag and still end each with ER.
  if (IsRisTagLine(first) &&
      (StartsWith(first, "TY  -") || head.find("\nER  -") != std::string_view::npos)) {
    return Format::kScopusRis;
  }
  if (HeaderHas(first, "Title") && (HeaderHas(first, "EID") || HeaderHas(first, "Source title") ||
                                    HeaderHas(first, "Authors"))) {
    return Format::kScopusCsv;
  }
  return Format::kUnknown;
}

Format DetectFileFormat(const std::string& path) { return DetectFormat(ReadHead(path, kHeadSize)); }

}  // namespace refyears::convert
