/*
 * Gives tests two independent views of a table, one decoded from the raw bytes and one taken
 * through the engine. ReadDbf fills a DbfFile, whose Field, Column and Numbers then look up values
 * by stored name, Numbers building on Column and Column on Field. ReadRows walks an open Table
 * from top to end, and the free Column picks one field out of its result. Raw rows keep their
 * padding, while engine rows are trimmed and keyed in lower case.
 */
#include "support/table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "storage/table.h"
#include "support/support.h"

namespace refyears::testing {

int DbfFile::Field(const std::string& name) const {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  // The failure is non-fatal, so the caller carries on with index 0, the first field.
  ADD_FAILURE() << "no field " << name;
  return 0;
}

std::vector<std::string> DbfFile::Column(const std::string& name) const {
  const int f = Field(name);
  std::vector<std::string> column;
  for (const auto& row : rows) column.push_back(row[static_cast<size_t>(f)]);
  return column;
}

std::vector<int64_t> DbfFile::Numbers(const std::string& name) const {
  std::vector<int64_t> numbers;
  // atoll skips leading blanks and stops at the first character that is no digit, so "  75.13"
  // gives 75.
  for (const std::string& text : Column(name)) numbers.push_back(std::atoll(text.c_str()));
  return numbers;
}

DbfFile ReadDbf(const std::string& path) {
  const std::string bytes = ReadFile(path);
  DbfFile file;
  if (bytes.size() < 32) {
    ADD_FAILURE() << path << " is " << bytes.size() << " bytes long";
    return file;
  }
  auto byte = [&](size_t at) { return static_cast<int>(static_cast<unsigned char>(bytes[at])); };
  // Low byte first: 0x61 0x01 reads as 0x0161, 353.
  auto u16 = [&](size_t at) { return byte(at) | byte(at + 1) << 8; };
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16;
  };
  file.version = byte(0);
  file.count = u32(4);
  file.header_length = u16(8);
  file.record_length = u16(10);
  for (size_t at = 32; at + 32 <= static_cast<size_t>(file.header_length) && bytes[at] != 0x0D;
       at += 32) {
    DbfField field;
    field.name = std::string(bytes.c_str() + at, strnlen(bytes.c_str() + at, 11));
    field.type = bytes[at + 11];
    field.length_byte = byte(at + 16);
    field.decimals_byte = byte(at + 17);
    // A character width may exceed 255: bytes 44 and 1 give 44 + 256 * 1 = 300.
    field.width =
        field.type == 'C' ? field.length_byte + 256 * field.decimals_byte : field.length_byte;
    file.names.push_back(field.name);
    file.fields.push_back(field);
  }
  EXPECT_EQ(bytes.size(), file.header_length + size_t{file.count} * file.record_length + 1) << path;
  for (size_t r = 0; r < file.count; ++r) {
    // The final + 1 steps over the deletion mark; with header 97 and record length 11, row 2
    // starts at 97 + 22 + 1 = 120.
    size_t at = file.header_length + r * file.record_length + 1;
    // A record cut short ends the reading, so rows may hold fewer entries than count.
    if (at + file.record_length - 1 > bytes.size()) break;
    std::vector<std::string> row;
    for (const DbfField& field : file.fields) {
      row.push_back(bytes.substr(at, static_cast<size_t>(field.width)));
      at += static_cast<size_t>(field.width);
    }
    file.rows.push_back(std::move(row));
  }
  return file;
}

std::vector<Row> ReadRows(const std::string& table_name) {
  std::vector<Row> rows;
  std::unique_ptr<Table> table = Table::Open(table_name + ".dbf");
  if (!table) return rows;
  const std::vector<FieldDef>& fields = table->fields();
  for (table->GoTop(); !table->Eof(); table->Skip(1)) {
    Row row;
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string name = fields[i].name;
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      const int field = static_cast<int>(i);
      std::string value;
      if (fields[i].type == FieldType::kMemo) {
        value = table->GetMemo(field);
      } else {
        value = std::string(table->Raw(field));
        // For an all-blank value npos + 1 wraps to 0, and everything is erased.
        value.erase(value.find_last_not_of(' ') + 1);
        if (fields[i].type == FieldType::kNumeric) {
          value.erase(0, std::min(value.size(), value.find_first_not_of(' ')));
        }
      }
      row[name] = value;
    }
    rows.push_back(std::move(row));
  }
  table->Close();
  return rows;
}

std::vector<std::string> Column(const std::string& table, const std::string& field) {
  std::vector<std::string> values;
  // The key must be in lower case; at() throws std::out_of_range for an unknown one.
  for (const Row& row : ReadRows(table)) values.push_back(row.at(field));
  return values;
}

}  // namespace refyears::testing
