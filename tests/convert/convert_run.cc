/*
 * Runs the converter and then refyears in one scratch folder, and turns the resulting tables into
 * plain values that tests can compare. The order matters: a conversion must first leave its output
 * in the folder, because RunAndRead starts refyears there and then counts or dumps the tables it
 * wrote. The folder is all that the two steps share. The other helpers stand alone and serve the
 * checks around these runs.
 */
#include "convert/convert_run.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "support/table_dump.h"

namespace refyears::testing {

namespace {

int FieldIndex(const TableDump& dump, const std::string& name) {
  for (size_t i = 0; i < dump.field_names.size(); ++i) {
    if (dump.field_names[i] == name) return static_cast<int>(i);
  }
  throw std::runtime_error("no field " + name);
}

// The values of a dump line; the first one is the deletion mark.
std::vector<std::string> Values(const std::string& line) {
  std::vector<std::string> values = SplitDumpLine(line);
  for (std::string& value : values) value = UnescapeValue(value);
  return values;
}

}  // namespace

ProcessResult RunConvert(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{REFYEARS_CONVERT_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, dir);
}

RunTables RunAndRead(const std::string& dir) {
  RunTables tables;
  ProcessResult run = RunRefyears(dir);
  // GoogleTest's ASSERT macros work only in functions returning void, so a failed run is recorded
  // here and the next line returns empty tables.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  if (run.exit_code != 0) return tables;
  tables.ti = CountRows(dir + "/ti.dbf");
  tables.au = CountRows(dir + "/au.dbf");
  tables.cs = CountRows(dir + "/cs.dbf");
  tables.kw = CountRows(dir + "/kw.dbf");
  TableDump cr = DumpTable(dir + "/cr.dbf");
  // The deletion mark takes place 0 of the values, so field 3 of the table is values[4].
  int text = FieldIndex(cr, "CR") + 1, rpy = FieldIndex(cr, "RPY") + 1;
  for (const std::string& line : cr.lines) {
    std::vector<std::string> values = Values(line);
    // A blank year becomes 0, since std::stoi would throw on an empty string.
    tables.cr.push_back({values[text], values[rpy].empty() ? 0 : std::stoi(values[rpy])});
  }
  TableDump ti = DumpTable(dir + "/ti.dbf");
  int tc = FieldIndex(ti, "TC") + 1, corradr = FieldIndex(ti, "CORRADR") + 1;
  for (const std::string& line : ti.lines) {
    std::vector<std::string> values = Values(line);
    tables.tc.push_back(values[tc]);
    tables.corradr.push_back(values[corradr]);
  }
  return tables;
}

std::vector<int> Years(const RunTables& tables) {
  std::vector<int> years;
  for (const CitedRow& row : tables.cr) years.push_back(row.rpy);
  return years;
}

std::string CorpusNewDir() { return CorpusDir() + "-new"; }

long SummaryFigure(const std::string& err, const std::string& label) {
  size_t at = err.find(" " + label);
  if (at == std::string::npos) {  // "1 record read" for "records read"
    std::string one = label;
    // Dropping the s before the first blank turns "references written" into "reference written",
    // the form the summary uses after the number 1.
    const size_t s = one.find("s ");
    if (s != std::string::npos) one.erase(s, 1);
    at = err.find(" " + one);
  }
  if (at == std::string::npos) return -1;
  size_t begin = at;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(err[begin - 1]))) --begin;
  return begin == at ? -1 : std::stol(err.substr(begin, at - begin));
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Gzip(const std::string& bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound covers the worst case, so a single deflate call with Z_FINISH can complete the
  // stream.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // The stream is released before the result is checked, so the throw below leaks nothing.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

std::string FileTestName(const std::string& file) {
  std::string name = file.empty() ? "NoCorpus" : file;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

}  // namespace refyears::testing
