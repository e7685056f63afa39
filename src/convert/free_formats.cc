/*
 * Recognizes JSON works and BibTeX exports by their first character or line and then by words
 * found anywhere in the head, and explains why certain others are refused. The two entry points
 * belong in order: RefusalReason takes whatever JSON or BibTeX it meets for unusable, so it gives
 * a true answer only after DetectFreeFormat returned kUnknown. DetectFormat calls them that way.
 */
#include "convert/free_formats.h"

#include "base/text_util.h"

namespace refyears::convert {

namespace {

// Skips a byte-order mark and then blanks, line ends included; `at`, when given, receives the
// offset in `head`. A blank head gives an empty view.
std::string_view FirstNonBlank(std::string_view head, size_t* at = nullptr) {
  size_t begin = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
  while (begin < head.size() && Trim(head.substr(begin, 1)).empty()) ++begin;
  if (at != nullptr) *at = begin;
  return head.substr(begin);
}

std::string_view FirstLine(std::string_view head) {
  std::string_view text = FirstNonBlank(head);
  return text.substr(0, text.find_first_of("\r\n"));
}

bool Has(std::string_view head, std::string_view what) {
  return head.find(what) != std::string_view::npos;
}

// A BibTeX file: "@type{" at the start of a line before anything but an
// export header ("Scopus", "EXPORT DATE: …") or comments.
bool IsBibtex(std::string_view head) {
  size_t at = 0;
  while (at < head.size()) {
    size_t end = head.find('\n', at);
    // Lines are split at LF only; Trim takes off the CR of a CR LF.
    std::string_view line = Trim(head.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? head.size() : end + 1;
    if (line.empty() || line.front() == '%') continue;
    // The first line that starts with "@" decides: "@article{key," passes, "@article" with its
    // brace on the next line does not.
    if (line.front() == '@') return line.find_first_of("{(") != std::string_view::npos;
    if (line == "Scopus" || StartsWith(line, "EXPORT DATE")) continue;
    return false;
  }
  return false;
}

}  // namespace

// The opening bracket settles that it is JSON, and field names then tell the source. Crossref is
// asked first, so a head with marks of both counts as Crossref.
Format DetectFreeFormat(std::string_view head) {
  std::string_view text = FirstNonBlank(head);
  if (!text.empty() && (text.front() == '{' || text.front() == '[')) {
    if (Has(text, "\"reference-count\"") || Has(text, "\"message-type\"") ||
        Has(text, "\"is-referenced-by-count\"") || Has(text, "\"container-title\"")) {
      return Format::kCrossref;
    }
    if (Has(text, "openalex.org/W") || Has(text, "\"referenced_works\"") ||
        Has(text, "\"publication_year\"")) {
      return Format::kOpenAlex;
    }
    return Format::kUnknown;
  }
  // BibTeX with the marks of neither source falls through to kUnknown, and RefusalReason has the
  // words for it.
  if (IsBibtex(text)) {
    if (Has(text, "Cited-References") || Has(text, "Unique-ID = {WOS:") || Has(text, "{ WOS:") ||
        Has(text, "Web-of-Science-Categories")) {
      return Format::kWosBibtex;
    }
    if (Has(text, "source={Scopus}") || Has(text, "source = {Scopus}") || Has(text, "scopus.com") ||
        StartsWith(text, "Scopus")) {
      return Format::kScopusBibtex;
    }
  }
  return Format::kUnknown;
}

std::string RefusalReason(std::string_view head) {
  // The column names are sought in the first line only, so a title further down that mentions them
  // does not cause a refusal.
  std::string_view first = FirstLine(head);
  std::string_view text = FirstNonBlank(head);
  if (Has(first, "Lens ID")) {
    return "a Lens.org export: its cited references are Lens IDs, which carry no year; export the "
           "same works' DOIs and fetch them from OpenAlex with refyears-fetch, or export them from "
           "Scopus or Web of Science";
  }
  if (Has(first, "About the data")) {
    return "a Dimensions full-record export: it holds no cited references; fetch the same works "
           "(by their DOIs) from OpenAlex with refyears-fetch, or export them from Scopus or Web "
           "of Science";
  }
  if (!text.empty() && (text.front() == '{' || text.front() == '[')) {
    return "JSON that holds neither OpenAlex nor Crossref works";
  }
  if (IsBibtex(text)) {
    return "a BibTeX file that is neither a Web of Science nor a Scopus export, so it carries no "
           "cited references; export from Web of Science or Scopus with the cited references";
  }
  return "";
}

}  // namespace refyears::convert
