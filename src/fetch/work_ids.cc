/*
 * Brings work IDs and DOIs to one spelling each and reads files of them. ReadIdFile tries each
 * line as a work ID, then as a DOI, and drops repeats after this step, so two spellings of one
 * work count once. The first line that is neither ends the reading with an error; entries read
 * before it stay in the list.
 */
#include "fetch/work_ids.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unordered_set>

#include "base/text.h"

namespace refyears::fetch {

namespace {

// Removes the first of `prefixes` that `text` starts with (case ignored).
void DropPrefix(std::string_view& text, std::initializer_list<std::string_view> prefixes) {
  // Only one prefix goes, so a longer prefix must stand before a shorter one that begins it: with
  // "openalex.org/" first, "openalex.org/works/W1" would leave "works/W1" and be refused.
  for (std::string_view prefix : prefixes) {
    if (StartsWithNoCase(text, prefix)) {
      text.remove_prefix(prefix.size());
      return;
    }
  }
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // getline leaves the CR of a CR LF line end, so it goes here.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string ShortWorkId(std::string_view text) {
  DropPrefix(text, {"https://", "http://"});
  DropPrefix(text, {"openalex.org/works/", "openalex.org/", "api.openalex.org/works/"});
  if (text.size() < 2 || (text[0] != 'W' && text[0] != 'w')) return "";
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return "";
  }
  std::string id(text);
  id[0] = 'W';
  return id;
}

std::string NormalDoi(std::string_view text) {
  DropPrefix(text, {"https://", "http://"});
  DropPrefix(text, {"dx.doi.org/", "doi.org/", "doi:"});
  // "10." and a registrant code of digits (with dots), a slash, a suffix.
  if (!StartsWithNoCase(text, "10.")) return "";
  const size_t slash = text.find('/');
  // Refuses "10.1000" (no slash), "10./x" (no registrant code) and "10.1000/" (no suffix). Only
  // the first slash divides; the suffix may hold more.
  if (slash == std::string_view::npos || slash == 3 || slash + 1 == text.size()) return "";
  for (size_t i = 3; i < slash; ++i) {
    if ((text[i] < '0' || text[i] > '9') && text[i] != '.') return "";
  }
  std::string doi;
  doi.reserve(text.size());
  for (char c : text) {
    // The cast keeps bytes from 0x80 up, negative where char is signed, from being taken for
    // control characters.
    if (static_cast<unsigned char>(c) <= ' ') return "";
    doi += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return doi;
}

bool ReadIdFile(const std::string& path, IdList& ids, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  std::unordered_set<std::string> seen;
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    std::string_view text = Trimmed(line);
    // A UTF-8 byte order mark would otherwise hide the "W", "10." or '#' that begins the file.
    if (number == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.empty() || text.front() == '#') continue;
    std::string id = ShortWorkId(text);
    std::vector<std::string>* list = &ids.works;
    if (id.empty()) {
      id = NormalDoi(text);
      list = &ids.dois;
    }
    if (id.empty()) {
      error = path + ":" + std::to_string(number) + ": neither a DOI nor an OpenAlex work ID: '" +
              std::string(text.substr(0, 80)) + "'";
      return false;
    }
    // One set serves both lists: work IDs begin with "W" and DOIs with "10.", so they cannot
    // clash.
    if (seen.insert(id).second) list->push_back(std::move(id));
  }
  // The loop ends the same way at the end of the file and on a read error; only bad() tells them
  // apart.
  if (in.bad()) {
    error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  if (ids.works.empty() && ids.dois.empty()) {
    error = path + ": holds no DOI and no OpenAlex ID";
    return false;
  }
  return true;
}

}  // namespace refyears::fetch
