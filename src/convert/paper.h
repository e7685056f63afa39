// One paper as the converter carries it from any input format to the RIS
// writer: the bibliographic fields the run reads, and the cited references
// already in the classic reference shape.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "reference/writing.h"

namespace refyears::convert {

using reference::CitedReference;

struct Paper {
  std::string type;  // RIS type: JOUR, CONF, CHAP, BOOK, ...
  std::string title;
  std::string source_title;
  std::string abbreviated_source;
  std::string volume;
  std::string issue;
  std::string start_page;
  std::string end_page;
  std::string year;
  std::string doi;
  std::string issn;
  std::vector<std::string> authors;  // "Surname, I."
  std::vector<std::string> addresses;
  std::string abstract;
  std::vector<std::string> keywords;
  std::string publisher;
  std::string cited_by;  // digits, or empty when the input gives no count
  std::string export_date;
  std::string document_type;  // M3: "Article", "Review", ...
  bool in_press = false;      // an Article in Press, not yet the final version
  std::string language;
  std::string correspondence;
  std::string funding;
  std::vector<std::string> other_notes;  // further N1 notes, written as they are
  std::string url;
  std::string eid;  // Scopus EID, or the WoS accession number

  std::vector<CitedReference> references;
  bool had_references_field = false;  // the record carried a reference list at all
  int line = 0;                       // line of the input where the record starts
  std::vector<std::string> changes;   // what the converter had to change, for the log
  std::vector<std::pair<std::string, std::string>> other_tags;  // RIS tags kept as they are
};

}  // namespace refyears::convert
