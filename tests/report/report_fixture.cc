/*
 * Turns a few papers held in memory into the RIS text that refyears imports, runs the two programs
 * on a folder, and parses the CSV files the report leaves there. The folder is the only link
 * between the steps: the import writes its tables into it, and a report finds them there, so a
 * report that should succeed needs an import first. Expectations inside these helpers record
 * failures against the calling test.
 */
#include "report/report_fixture.h"

#include <gtest/gtest.h>

namespace refyears::testing {

std::string ExportOf(const std::vector<FixturePaper>& papers) {
  std::string out;
  int n = 0;
  for (const FixturePaper& p : papers) {
    ++n;
    out += "TY  - JOUR\nTI  - Paper " + std::to_string(n) + "\nT2  - Journal of Tests\nPY  - " +
           std::to_string(p.py) + "\nAU  - Author, A.\n";
    // Only the first reference carries the N1 tag; the others follow as bare lines. A paper
    // without references gets no N1 line at all.
    for (size_t i = 0; i < p.references.size(); ++i) {
      out += (i == 0 ? "N1  - References: " : "") + p.references[i] + "; \n";
    }
    out += "UR  - https://example.org/" + std::to_string(n) + "\nER  - \n\n";
  }
  return out;
}

std::vector<std::string> ReferencesByYear(const std::map<int, int>& counts) {
  std::vector<std::string> refs;
  // The map yields ascending years, so a caller may cut the list by position.
  for (const auto& [year, count] : counts) {
    for (int i = 1; i <= count; ++i) {
      refs.push_back("Author" + std::to_string(year) + "x" + std::to_string(i) + ", A., Work " +
                     std::to_string(i) + " (" + std::to_string(year) + ") Journal, 1");
    }
  }
  return refs;
}

void RunImport(const std::string& dir, const std::vector<FixturePaper>& papers,
               const std::string& keys) {
  WriteFile(dir + "/scopus.ris", ExportOf(papers));
  const ProcessResult run = RunRefyears(dir, keys);
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_EQ(run.exit_code, 0) << run.err;
}

ProcessResult RunReport(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {REFYEARS_REPORT_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, dir);
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  const std::string text = ReadFile(path);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, in_row = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, so a""b reads as a"b; commas and line ends
      // there are plain text.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    in_row = true;
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      // A moved-from string has no defined content, hence the clear.
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      in_row = false;
    } else {
      field += c;
    }
  }
  // Rows are stored only at CR LF, so an unfinished last row is missing from the result as well as
  // reported here.
  EXPECT_FALSE(in_row || quoted) << path << ": the last row does not end in CR LF";
  return rows;
}

std::vector<std::map<std::string, std::string>> CsvRecords(const std::string& path) {
  const auto rows = ReadCsv(path);
  std::vector<std::map<std::string, std::string>> records;
  if (rows.empty()) return records;
  for (size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].size(), rows[0].size()) << path << " row " << r;
    std::map<std::string, std::string> record;
    // A short row leaves its last columns out of the map, and at() on them throws.
    for (size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) {
      record[rows[0][c]] = rows[r][c];
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace refyears::testing
