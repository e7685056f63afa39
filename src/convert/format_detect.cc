/*
 * Tells the format of an input from its first bytes, and words the reason when there is none.
 * DetectFormat first asks for JSON and BibTeX, then drops the exports known to be unusable, and
 * only then judges the first line that is not blank. WhyNoExport goes through the likely mix-ups
 * from the particular to the general and ends with what was expected. It does not include the
 * reasons of RefusalReason, which a caller has to ask for itself. Both work on the head alone and
 * keep no state.
 */
#include "convert/format_detect.h"

#include <string>

#include "base/text_util.h"
#include "convert/free_formats.h"

namespace refyears::convert {

namespace {

// Two tag characters, two spaces and a hyphen: "TY  - JOUR" and "T1  - Title" pass, "TY - JOUR"
// does not. The size is tested first, as the indexing relies on it.
bool IsRisTagLine(std::string_view line) {
  return line.size() >= 5 && IsAsciiUpper(line[0]) &&
         (IsAsciiUpper(line[1]) || IsAsciiDigit(line[1])) && line.substr(2, 3) == "  -";
}

// Whether a line of `text` starts with `start`, whatever the line ends.
bool HasLineStarting(std::string_view text, std::string_view start) {
  for (size_t at = text.find(start); at != std::string_view::npos; at = text.find(start, at + 1)) {
    if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') return true;
  }
  return false;
}

// The cells of a CSV header line split at `separator`, quotes removed
// (header names hold no separators).
bool HeaderHas(std::string_view header, std::string_view name, std::string_view separator = ",") {
  // Whole cells are compared, with their case, so "Source title" does not count as "Title".
  for (const std::string& cell : SplitTrimmed(header, separator)) {
    std::string_view bare = cell;
    if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"') {
      bare = bare.substr(1, bare.size() - 2);
    }
    if (bare == name) return true;
  }
  return false;
}

// "Title" alone is too common a column, so a second one is required. The separator is a parameter
// because WhyNoExport looks for the same header re-saved with others: "Title;Year;EID" is three
// cells with ";" but a single one with ",".
bool IsScopusHeader(std::string_view line, std::string_view separator) {
  return HeaderHas(line, "Title", separator) &&
         (HeaderHas(line, "EID", separator) || HeaderHas(line, "Source title", separator) ||
          HeaderHas(line, "Authors", separator));
}

// The first line that holds anything, after a UTF-8 byte-order mark.
std::string_view FirstLine(std::string_view head) {
  if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  size_t at = 0;
  while (at < head.size()) {
    size_t end = head.find_first_of("\r\n", at);
    std::string_view line =
        head.substr(at, end == std::string_view::npos ? head.size() - at : end - at);
    // Only one byte is stepped over, so a CR LF leaves an empty line between its two bytes, which
    // is skipped like a blank one.
    at = end == std::string_view::npos ? head.size() : end + 1;
    // Returned untrimmed: DetectFormat compares from the first byte and needs the tabs of a
    // header. A head of blanks gives an empty view.
    if (!Trim(line).empty()) return line;
  }
  return {};
}

// UTF-16 text: a byte-order mark, or ASCII letters with a zero byte beside
// each (most of the first bytes are then zeros on one side).
bool LooksUtf16(std::string_view head) {
  if (StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF")) return true;
  // Rounded down to an even number, so that `i + 1` below stays inside the head.
  size_t size = std::min<size_t>(head.size(), 512) & ~size_t{1};
  // Fewer than four pairs are too little to judge by.
  if (size < 8) return false;
  size_t even_zeros = 0, odd_zeros = 0;
  for (size_t i = 0; i < size; i += 2) {
    // Zeros at even places mean big-endian text, at odd places little-endian.
    even_zeros += head[i] == '\0';
    odd_zeros += head[i + 1] == '\0';
  }
  // One side needs zeros in at least 7 of 10 pairs and the other in fewer than 1 of 10. For 512
  // bytes, which are 256 pairs, that is at least 180 and at most 25; data with zeros on both sides
  // fails.
  size_t pairs = size / 2;
  return (odd_zeros * 10 >= pairs * 7 && even_zeros * 10 < pairs) ||
         (even_zeros * 10 >= pairs * 7 && odd_zeros * 10 < pairs);
}

const char kExpected[] =
    "expected a Scopus CSV export (a header row with \"Title\" and \"Authors\" or \"EID\"), a "
    "Scopus RIS export (first line \"TY  - \"), or a Web of Science export (plain text starting "
    "with \"FN\", or tab-delimited with a header row starting with \"PT\"), a BibTeX export "
    "of Web of Science or Scopus, or OpenAlex or Crossref works (JSON or JSON Lines)";

}  // namespace

// The switch has no default label, so a compiler can warn when a new Format is left without a
// name.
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

// Builds the error and leaves the throwing to the caller.
ConvertError CutInFirstRecord(const InputFile& file, int line) {
  return ConvertError(file.path() + ": the file ends inside its first record (line " +
                      std::to_string(line) + "): the export is cut off; export it again");
}

// The order of the tests matters: the later ones look at the first line only and would accept more
// than they should if the earlier ones had not run.
Format DetectFormat(std::string_view head) {
  Format free = DetectFreeFormat(head);
  if (free != Format::kUnknown) return free;
  // Must precede the header tests: a first line with "Lens ID" beside "Title" and "Authors" would
  // otherwise pass for a Scopus CSV.
  if (!RefusalReason(head).empty()) return Format::kUnknown;
  std::string_view first = FirstLine(head);
  if (first.empty()) return Format::kUnknown;
  // The byte after the tag tells the two exports of Web of Science apart: a space in plain text, a
  // tab in a header row.
  if (StartsWith(first, "FN ") || StartsWith(first, "PT ") || first == "FN") {
    return Format::kWosPlain;
  }
  // "TI" needs a tab on both sides, so a longer column name that contains it does not match.
  if (StartsWith(first, "PT\t") && first.find("\tTI\t") != std::string_view::npos) {
    return Format::kWosTab;
  }
  // RIS starts with TY; an edited export may start its records with another
  // tag and still end each with ER.
  if (IsRisTagLine(first) && (StartsWith(first, "TY  -") || HasLineStarting(head, "ER  -"))) {
    return Format::kScopusRis;
  }
  if (IsScopusHeader(first, ",")) return Format::kScopusCsv;
  return Format::kUnknown;
}

// An input may fit several reasons, and the first that fits is given.
std::string WhyNoExport(std::string_view head) {
  if (head.empty()) return "the file is empty";
  if (LooksUtf16(head)) {
    return "the file is UTF-16 text; convert it to UTF-8 first (for instance with iconv -f "
           "UTF-16 -t UTF-8, or in a spreadsheet by saving it as \"CSV UTF-8\")";
  }
  struct Signature {
    std::string_view start;
    const char* what;
  };
  // The xz signature is written in two pieces because "7" is a hexadecimal digit and would be read
  // as part of the escape before it. A signature must hold no zero byte, where the view made from
  // the literal would end.
  static constexpr Signature kArchives[] = {{"PK\x03\x04", "a ZIP archive"},
                                            {"BZh", "compressed with bzip2"},
                                            {"\xFD"
                                             "7zXZ",
                                             "compressed with xz"},
                                            {"\x28\xB5\x2F\xFD", "compressed with zstd"},
                                            {"7z\xBC\xAF", "a 7-Zip archive"}};
  // A workbook: a spreadsheet saved the export in its own format.
  if (StartsWith(head, "\xD0\xCF\x11\xE0") ||
      (StartsWith(head, "PK\x03\x04") &&
       (head.find("[Content_Types].xml") != std::string_view::npos ||
        head.find("xl/") != std::string_view::npos))) {
    return "the file is a spreadsheet workbook; save it as \"CSV UTF-8\" first, or use the CSV "
           "as Scopus gave it";
  }
  // Comes after the workbook test, since such a workbook is itself a ZIP archive and starts with
  // the same four bytes.
  for (const Signature& archive : kArchives) {
    if (StartsWith(head, archive.start)) {
      return std::string("the file is ") + archive.what +
             "; unpack it first (a gzip-compressed export is read as it is)";
    }
  }
  std::string_view first = Trim(FirstLine(head));
  if (StartsWithNoCase(first, "<!doctype html") || StartsWithNoCase(first, "<html")) {
    return "the file is a web page, not an export; the download may have failed, so export "
           "again";
  }
  // Commas were tried by DetectFormat; "Authors;Title;Year" was a single cell there and is three
  // here.
  if (IsScopusHeader(first, ";")) {
    return "a CSV whose cells are separated by \";\": a spreadsheet re-saved the export with "
           "the separator of its language; use the file as Scopus gave it, or save it again as "
           "CSV with commas";
  }
  if (IsScopusHeader(first, "\t")) {
    return "a CSV whose cells are separated by tabs: a spreadsheet re-saved the export as "
           "text; use the file as Scopus gave it, or save it again as CSV with commas";
  }
  return kExpected;
}

}  // namespace refyears::convert
