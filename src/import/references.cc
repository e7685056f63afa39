#include "import/references.h"

#include <charconv>
#include <cstdint>

#include "storage/layouts.h"
#include "storage/table.h"
#include "storage/workareas.h"

namespace refyears {
namespace {

constexpr int kReferenceArea = area::kReferences;

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A year window reads as a year only when its number is above 0.
std::optional<Number> YearIn(std::string_view window) {
  const Number year = VAL(window);
  if (year > Number(0)) return year;
  return std::nullopt;
}

// The fields of `cr`, looked up once per reference list rather than once per
// row. Without a table in the area every row goes through the by-name writes,
// which raise the engine's error for the empty area as before.
struct ReferenceFields {
  Table* table = TableInArea(kReferenceArea);
  int nr = table ? table->FieldIndex("nr") : -1;
  int crnr = table ? table->FieldIndex("crnr") : -1;
  int cr = table ? table->FieldIndex("cr") : -1;
  int rpy = table ? table->FieldIndex("rpy") : -1;
  bool complete() const { return table != nullptr && nr >= 0 && crnr >= 0 && cr >= 0 && rpy >= 0; }
};

void AppendReferenceRow(const ReferenceFields& fields, std::string_view paper, int64_t position,
                        std::string_view text) {
  DBSELECTAREA(kReferenceArea);
  char digits[24];  // LTRIM(STR(position)) of a positive position: its plain digits
  const auto converted = std::to_chars(digits, digits + sizeof digits, position);
  const std::string_view number(digits, static_cast<size_t>(converted.ptr - digits));
  const std::optional<Number> year = ReferenceYear(text);
  if (!fields.complete()) {
    DBAPPEND();
    FieldPut("nr", paper);
    FieldPut("crnr", number);
    FieldPut("cr", text);
    if (year) FieldPut("rpy", *year);
    return;
  }
  Table& table = *fields.table;
  table.Append();
  table.PutText(fields.nr, paper);
  table.PutText(fields.crnr, number);
  table.PutText(fields.cr, text);  // cut to its 254 characters; the year is read from all of it
  if (year) table.PutNumber(fields.rpy, *year);
}

}  // namespace

bool IsTagLine(std::string_view pointer) {
  return pointer.size() >= 6 && IsCapital(pointer[0]) &&
         (IsCapital(pointer[1]) || IsDigit(pointer[1])) && pointer.substr(2, 4) == "  - ";
}

// Read on views of the text: the windows are those of SUBSTR(text, AT(...) + 1, 4).
std::optional<Number> ReferenceYear(std::string_view text) {
  const size_t open = text.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  if (auto year = YearIn(text.substr(open + 1, 4))) return year;
  const size_t close = text.find(')');
  const std::string_view rest = close == std::string_view::npos ? text : text.substr(close + 1);
  const size_t second = rest.find('(');
  return YearIn(second == std::string_view::npos ? rest.substr(0, 4) : rest.substr(second + 1, 4));
}

void ReadReferenceList(std::string_view paper, std::string_view value, StagingCursor& cursor) {
  const ReferenceFields fields;
  int64_t position = 1;
  AppendReferenceRow(fields, paper, position, SUBSTR(value, AT(":", value) + 2));
  cursor.Skip(1);
  ++position;
  Text line;
  while (!cursor.Eof() && !IsTagLine(cursor.pointer())) {
    const std::string_view pointer = cursor.pointer();
    line.assign(pointer.data(), pointer.size());
    line += cursor.trimmed_field();
    AppendReferenceRow(fields, paper, position, line);
    ++position;
    cursor.Skip(1);
  }
  cursor.Skip(-1);
}

}  // namespace refyears
