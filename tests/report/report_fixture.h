// Fixture tables for the report: a tiny export written here, imported by a
// real refyears run in a scratch folder, then refyears-report run on it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/support.h"

namespace refyears::testing {

struct FixturePaper {
  int py = 2019;
  std::vector<std::string> references;
};

// A classic Scopus RIS export of the papers.
std::string ExportOf(const std::vector<FixturePaper>& papers);

// References "Author<year>-<i>, A., Work <i> (<year>) Journal, 1" for each
// year, as many as its count: a distinct text per reference.
std::vector<std::string> ReferencesByYear(const std::map<int, int>& counts);

// Writes scopus.ris into `dir` and runs refyears with `keys` for the form.
void RunImport(const std::string& dir, const std::vector<FixturePaper>& papers,
               const std::string& keys);

ProcessResult RunReport(const std::string& dir, const std::vector<std::string>& args = {});

// The rows of an RFC 4180 file, header included; fields unquoted.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path);

// The rows of a CSV file as maps from the header's names.
std::vector<std::map<std::string, std::string>> CsvRecords(const std::string& path);

}  // namespace refyears::testing
