#include "import/references.h"

#include <cstdint>

#include "storage/layouts.h"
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

void AppendReferenceRow(std::string_view paper, int64_t position, std::string_view text) {
  DBSELECTAREA(kReferenceArea);
  DBAPPEND();
  FieldPut("nr", paper);
  FieldPut("crnr", LTRIM(STR(position)));
  FieldPut("cr", text);  // cut to its 254 characters; the year is read from all of it
  if (const std::optional<Number> year = ReferenceYear(text)) FieldPut("rpy", *year);
}

}  // namespace

bool IsTagLine(std::string_view pointer) {
  return pointer.size() >= 6 && IsCapital(pointer[0]) &&
         (IsCapital(pointer[1]) || IsDigit(pointer[1])) && pointer.substr(2, 4) == "  - ";
}

std::optional<Number> ReferenceYear(std::string_view text) {
  if (!Contains(text, "(")) return std::nullopt;
  if (auto year = YearIn(SUBSTR(text, AT("(", text) + 1, 4))) return year;
  const Text rest = SUBSTR(text, AT(")", text) + 1);
  return YearIn(SUBSTR(rest, AT("(", rest) + 1, 4));
}

void ReadReferenceList(std::string_view paper, std::string_view value, StagingCursor& cursor) {
  int64_t position = 1;
  AppendReferenceRow(paper, position, SUBSTR(value, AT(":", value) + 2));
  cursor.Skip(1);
  ++position;
  Text line;
  while (!cursor.Eof() && !IsTagLine(cursor.pointer())) {
    const std::string_view pointer = cursor.pointer();
    line.assign(pointer.data(), pointer.size());
    line += TRIM(cursor.field());
    AppendReferenceRow(paper, position, line);
    ++position;
    cursor.Skip(1);
  }
  cursor.Skip(-1);
}

}  // namespace refyears
