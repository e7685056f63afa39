/*
 * Turns the tagged fields of one Web of Science record into a Paper, whichever of the two readers
 * collected them. The readers ask IsWosListField how a field's text breaks into items, and the tab
 * reader cuts its cells with SplitWosCell. MapWosRecord then picks single values through First and
 * lists through Items, both of which treat an absent field as empty. The cited references are
 * parsed last and handed to AddReferences together.
 */
#include "convert/wos_record.h"

#include "base/text_util.h"
#include "convert/paper_references.h"
#include "reference/names.h"
#include "reference/wos_reference.h"

namespace refyears::convert {

namespace {

std::string First(const WosFields& fields, const std::string& tag) {
  auto found = fields.find(tag);
  if (found == fields.end() || found->second.empty()) return "";
  return OneLine(found->second.front());
}

// Returns a reference into fields, or to the static empty vector for a missing tag, so callers can
// loop without a copy or a check; it holds as long as fields is not changed.
const std::vector<std::string>& Items(const WosFields& fields, const std::string& tag) {
  static const std::vector<std::string> kNone;
  auto found = fields.find(tag);
  return found == fields.end() ? kNone : found->second;
}

std::string RisType(const std::string& publication_type, const std::string& document_type) {
  // The document type wins over the publication type: PT "J" with DT "Article; Proceedings Paper"
  // gives CONF. Types not listed here, and a missing PT, fall through to JOUR.
  if (document_type.find("Proceedings Paper") != std::string::npos) return "CONF";
  if (publication_type == "C") return "CONF";
  if (publication_type == "B") return "BOOK";
  if (publication_type == "P") return "PAT";
  return "JOUR";
}

// "[Nehlich, O; Richards, MP] Univ Aberdeen, Aberdeen, Scotland." -> the address.
std::string WithoutAuthorGroup(std::string_view address) {
  address = Trim(address);
  if (StartsWith(address, "[")) {
    size_t close = address.find(']');
    if (close != std::string_view::npos) address = Trim(address.substr(close + 1));
  }
  return OneLine(address);
}

}  // namespace

bool IsWosListField(const std::string& tag) {
  return tag == "AU" || tag == "AF" || tag == "BA" || tag == "BF" || tag == "CA" || tag == "GP" ||
         tag == "BE" || tag == "CR" || tag == "C1" || tag == "C3" || tag == "RP" || tag == "EM";
}

std::vector<std::string> SplitWosCell(std::string_view cell) {
  std::vector<std::string> items;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '[') ++depth;
    // A stray ']' must not take the depth below zero, or no later "; " would split.
    if (cell[i] == ']' && depth > 0) --depth;
    // In "[A, B; C, D] Univ X; [E, F] Univ Y" the first "; " is at depth 1 and stays, the second
    // splits, giving two addresses.
    if (depth == 0 && cell[i] == ';' && i + 1 < cell.size() && cell[i + 1] == ' ') {
      std::string_view item = Trim(cell.substr(start, i - start));
      if (!item.empty()) items.emplace_back(item);
      start = i + 2;
    }
  }
  std::string_view last = Trim(cell.substr(std::min(start, cell.size())));
  if (!last.empty()) items.emplace_back(last);
  return items;
}

// Appends to the lists of paper, so the caller passes a fresh one for each record.
void MapWosRecord(const WosFields& fields, Paper& paper) {
  paper.document_type = First(fields, "DT");
  paper.type = RisType(First(fields, "PT"), paper.document_type);
  paper.title = First(fields, "TI");
  paper.source_title = First(fields, "SO");
  paper.abbreviated_source = First(fields, "JI");
  if (paper.abbreviated_source.empty()) paper.abbreviated_source = First(fields, "J9");
  paper.volume = First(fields, "VL");
  paper.issue = First(fields, "IS");
  paper.start_page = First(fields, "BP");
  paper.end_page = First(fields, "EP");
  paper.year = First(fields, "PY");
  paper.doi = First(fields, "DI");
  paper.issn = First(fields, "SN");
  if (paper.issn.empty()) paper.issn = First(fields, "EI");
  for (const std::string& author : Items(fields, "AU"))
    paper.authors.push_back(reference::FromWosName(author));
  for (const std::string& address : Items(fields, "C1")) {
    std::string bare = WithoutAuthorGroup(address);
    if (!bare.empty()) paper.addresses.push_back(bare);
  }
  paper.abstract = First(fields, "AB");
  for (const char* tag : {"DE", "ID"}) {
    for (std::string& keyword : SplitTrimmed(First(fields, tag), "; ")) {
      paper.keywords.push_back(std::move(keyword));
    }
  }
  paper.publisher = First(fields, "PU");
  std::string cited = First(fields, "TC");
  paper.cited_by = IsAllDigits(cited) ? cited : "";
  paper.language = First(fields, "LA");
  std::string correspondence;
  for (const std::string& item : Items(fields, "RP")) {
    if (!correspondence.empty()) correspondence += "; ";
    correspondence += OneLine(item);
  }
  paper.correspondence = correspondence;
  paper.funding = First(fields, "FU");
  paper.export_date = First(fields, "DA");
  paper.eid = First(fields, "UT");

  const std::vector<std::string>& references = Items(fields, "CR");
  // Set from the raw CR items, before blank ones are left out below, so it tells that the field
  // was there and not that a reference was parsed.
  paper.had_references_field = !references.empty();
  std::vector<reference::Parts> parts;
  parts.reserve(references.size());
  for (const std::string& reference : references) {
    std::string one_line = OneLine(reference);
    if (!one_line.empty()) parts.push_back(reference::WosReferenceParts(one_line));
  }
  AddReferences(paper, std::move(parts));
}

}  // namespace refyears::convert
