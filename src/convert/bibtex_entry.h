// BibTeX entries as the Web of Science and Scopus exports write them:
// "@article{KEY," then "Name = {value}," fields; values in braces (double
// braces in old files), in quotes or bare. Read one entry at a time.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/file_io.h"

namespace refyears::convert {

struct BibtexEntry {
  std::string type;  // lower case: "article", "inproceedings", ...
  std::string key;
  // Names in lower case; values with their outer braces or quotes removed,
  // escapes still in (see BibtexText).
  std::vector<std::pair<std::string, std::string>> fields;
  int line = 0;  // where the entry starts

  // The raw value of `name` (lower case), or "".
  const std::string& Field(std::string_view name) const;
};

class BibtexReader {
 public:
  explicit BibtexReader(InputFile& file) : lines_(file), path_(file.path()) {}
  // The next entry; false at the end. Text outside entries (comments, an
  // export header) is passed over. Throws ConvertError when the input ends
  // inside an entry.
  bool Next(BibtexEntry& entry);

 private:
  LineReader lines_;
  std::string path_;
};

// A value as text: BibTeX escapes undone ("{[}Anonymous]" -> "[Anonymous]",
// "\&" -> "&", "{\"u}" -> "ü"), the remaining grouping braces removed, line
// breaks kept.
std::string BibtexText(std::string_view value);

// Parses the text of one entry, from "@" to its closing brace.
BibtexEntry ParseBibtexEntry(std::string_view text, int line);

}  // namespace refyears::convert
