/*
 * Turns a table into lines of text that can be compared with another reader's, and checks the
 * file's outer structure from its raw bytes. DumpTable opens the table with the engine and walks
 * it from the top, writing the deletion mark and then each value after a bar. Numbers are printed
 * with the field's decimals; other values lose trailing blanks and are escaped. Escaping also
 * covers the bar, which is why SplitDumpLine may cut at every one it finds. CheckTableFrame does
 * not open the table with the engine, so it can run before a dump.
 */
#include "support/table_dump.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "base/error.h"
#include "storage/coding.h"
#include "storage/table.h"

namespace refyears::testing {
namespace {

// Strips trailing spaces only. Trailing NUL bytes stay and appear in the dump as \x00.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool HasDigit(std::string_view s) {
  for (char c : s) {
    if (c >= '0' && c <= '9') return true;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string NumberText(const Table& table, int field) {
  // A field without a digit is blank and gives "", which keeps it apart from a stored 0.
  if (!HasDigit(table.Raw(field))) return "";
  const Number value = table.GetNumber(field);
  const int decimals = table.fields()[static_cast<size_t>(field)].decimals;
  // Whole numbers skip the floating-point route. With two decimals, 3.5 prints as "3.50".
  if (decimals == 0 && value.is_whole()) return std::to_string(value.whole());
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value.value());
  return text;
}

}  // namespace

std::string EscapeValue(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '|') {
      out += static_cast<char>(c);
    } else {
      // High half of the byte first: "a|b" becomes "a\x7Cb".
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return out;
}

std::string UnescapeValue(std::string_view escaped) {
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    // Needs all four characters of \xNN. An incomplete or malformed escape is copied as it stands.
    if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x' &&
        HexDigit(escaped[i + 2]) >= 0 && HexDigit(escaped[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(escaped[i + 2]) * 16 + HexDigit(escaped[i + 3]));
      i += 3;
    } else {
      out += escaped[i];
    }
  }
  return out;
}

namespace {

// Opens a table with the engine. A failure to open must not end up in the
// error handling of the run: it is the dump's failure.
std::unique_ptr<Table> OpenTable(const std::string& path) {
  ErrorHandler previous = SetErrorHandler([](const Error&) { return Choice::kDefault; });
  std::unique_ptr<Table> table;
  try {
    table = Table::Open(path);
  } catch (...) {
    // The earlier handler goes back on both paths, here before the exception travels on.
    SetErrorHandler(std::move(previous));
    throw;
  }
  SetErrorHandler(std::move(previous));
  if (!table) throw std::runtime_error("cannot open the table " + path);
  return table;
}

}  // namespace

uint32_t CountRows(const std::string& path) { return OpenTable(path)->RecCount(); }

TableDump DumpTable(const std::string& path) {
  std::unique_ptr<Table> table = OpenTable(path);

  TableDump dump;
  const std::vector<FieldDef>& fields = table->fields();
  for (const FieldDef& f : fields) {
    dump.field_names.push_back(f.name);
    // The type is kept as its letter; the reader checks compare it with 'C' and 'M'.
    dump.field_types.push_back(static_cast<char>(f.type));
    dump.field_decimals.push_back(f.decimals);
  }
  dump.lines.reserve(table->RecCount());
  for (table->GoTop(); !table->Eof(); table->Skip(1)) {
    const bool deleted = table->Deleted();
    if (deleted) ++dump.deleted;
    std::string line(1, deleted ? '*' : ' ');
    for (size_t i = 0; i < fields.size(); ++i) {
      const int field = static_cast<int>(i);
      line += '|';
      switch (fields[i].type) {
        case FieldType::kNumeric:
          line += NumberText(*table, field);
          break;
        case FieldType::kMemo:
          line += EscapeValue(TrimBlanks(table->GetMemo(field)));
          break;
        default:
          line += EscapeValue(TrimBlanks(table->Raw(field)));
          break;
      }
    }
    dump.lines.push_back(std::move(line));
  }
  return dump;
}

std::string DumpTableText(const std::string& path) {
  std::string text;
  for (const std::string& line : DumpTable(path).lines) text += line + "\n";
  return text;
}

std::string CheckTableFrame(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + ": missing";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A 32-byte header, the two bytes that close it and the final 0x1A make 35.
  if (bytes.size() < 32 + 2 + 1) return path + ": shorter than an empty table";
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint32_t count = GetU32(bytes.data() + 4);
  const uint32_t header_length = GetU16(bytes.data() + 8);
  const uint32_t record_length = GetU16(bytes.data() + 10);
  if (u[0] != 0x03 && u[0] != 0x83) return path + ": version byte " + std::to_string(u[0]);
  // 34 is a header without fields, and each field adds 32, so three fields give 130. The
  // comparison with the file size must come before the reads that use header_length as an index.
  if (header_length < 34 || (header_length - 2) % 32 != 0 || header_length > bytes.size()) {
    return path + ": header length " + std::to_string(header_length);
  }
  if (u[header_length - 2] != 0x0D) return path + ": no 0x0D after the field descriptors";
  // Starts at 1 for the deletion mark before each row's values.
  uint32_t widths = 1;
  for (uint32_t at = 32; at + 32 <= header_length - 2; at += 32) {
    const char type = static_cast<char>(u[at + 11]);
    // A character field uses byte 17 as the high byte of its width: 44 and 1 make 300. For other
    // types only byte 16 counts.
    widths += type == 'C' ? u[at + 16] + 256u * u[at + 17] : u[at + 16];
  }
  if (widths != record_length) {
    return path + ": record length " + std::to_string(record_length) + " but the fields make " +
           std::to_string(widths);
  }
  // Computed in 64 bits, because the row count times the record length can pass 32 bits. A header
  // of 66 and two rows of 11 bytes give 66 + 22 + 1 = 89.
  const uint64_t expected = header_length + uint64_t{count} * record_length + 1;
  if (bytes.size() != expected) {
    return path + ": " + std::to_string(count) + " rows claim " + std::to_string(expected) +
           " bytes, the file has " + std::to_string(bytes.size());
  }
  if (u[bytes.size() - 1] != 0x1A) return path + ": does not end in 0x1A";
  return "";
}

// Keeps empty values, so n bars always give n + 1 parts: "*|A|" splits into "*", "A" and "".
std::vector<std::string> SplitDumpLine(std::string_view line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    parts.emplace_back(line.substr(start, bar == std::string_view::npos ? line.npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return parts;
}

}  // namespace refyears::testing
