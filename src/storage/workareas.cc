/*
 * Keeps one open table per numbered work area and runs the named table operations on the area that
 * is current. The areas and the current number live in one static object that all functions here
 * share. Most operations note their call site, fetch the current table through Need, which raises
 * an error on an empty area, and hand the work to Table. Creating or opening a table first closes
 * the one in the current area, then puts the new one in its place.
 */
#include "storage/workareas.h"

#include <array>
#include <memory>
#include <stdexcept>

#include "base/error.h"
#include "storage/files.h"

namespace refyears {
namespace {

struct WorkAreas {
  std::array<std::unique_ptr<Table>, kWorkAreas + 1> tables;  // index 0 unused
  int current = 1;
};

// Built on first use and shared by all callers, so a selection made in one place holds for the
// next operation anywhere.
WorkAreas& Areas() {
  static WorkAreas areas;
  return areas;
}

// A dot counts only after the last slash: "a.b/cr" has no extension and becomes "a.b/cr.dbf",
// while "cr.old" is kept as it is.
bool HasExtension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string WithExtension(const std::string& name, const char* extension) {
  return HasExtension(name) ? name : name + extension;
}

// The table of the current area; an empty area is the "Workarea not in use"
// failure, which only Quit can answer.
Table& Need(const char* operation) {
  Table* table = CurrentTable();
  if (table == nullptr) {
    RaiseError(WorkareaNotInUse(operation));
    // There is no table to return a reference to, so control must not run on if RaiseError comes
    // back.
    throw std::logic_error("Quit is the only answer to an empty work area");
  }
  return *table;
}

int NeedField(Table& table, std::string_view name, const char* operation) {
  const int field = table.FieldIndex(name);
  if (field < 0) {
    // The message joins operation and field, as in "FIELDGET rpy".
    RaiseError(FieldNotFound(std::string(operation) + " " + std::string(name)));
    throw std::logic_error("Quit is the only answer to a missing field");
  }
  return field;
}

// Takes ownership for the current area; a null pointer, from a failed create or open, leaves the
// area empty. Callers run DBCLOSEAREA first, because a table replaced here would be destroyed
// without a call to Close.
void Place(std::unique_ptr<Table> table) {
  Areas().tables[static_cast<size_t>(Areas().current)] = std::move(table);
}

// One row of a structure file, held in memory so that the file can be closed before the new table
// is created.
struct StructureRow {
  std::string name;
  std::string type;
  int64_t length;
  int64_t decimals;
};

}  // namespace

void DBSELECTAREA(int area) {
  // A number outside 1 to 6 leaves the selection unchanged, so the current number is a valid index
  // wherever it is used without a check.
  if (area >= 1 && area <= kWorkAreas) Areas().current = area;
}

int CurrentArea() { return Areas().current; }

Table* CurrentTable() { return Areas().tables[static_cast<size_t>(Areas().current)].get(); }

Table* TableInArea(int area) {
  if (area < 1 || area > kWorkAreas) return nullptr;
  return Areas().tables[static_cast<size_t>(area)].get();
}

void DBCLOSEAREA() {
  auto& slot = Areas().tables[static_cast<size_t>(Areas().current)];
  if (slot) {
    // The slot is emptied before Close, so if Close throws, the area is already free and the table
    // is destroyed on the way out.
    std::unique_ptr<Table> table = std::move(slot);
    table->Close();
  }
}

// If a Close throws, the loop stops: later areas stay open and the current number is not reset.
// ResetWorkAreas handles that case.
void DBCLOSEALL(CallSite where) {
  NoteCall(where);
  for (int area = 1; area <= kWorkAreas; ++area) {
    auto& slot = Areas().tables[static_cast<size_t>(area)];
    if (slot) {
      std::unique_ptr<Table> table = std::move(slot);
      table->Close();
    }
  }
  Areas().current = 1;
}

// Exceptions do not leave this function through the closing of tables; the ones still open after a
// failure are dropped without another Close.
void ResetWorkAreas() {
  try {
    DBCLOSEALL();
  } catch (...) {
    // Nothing more can be done for a table that cannot be written back.
    for (auto& slot : Areas().tables) slot.reset();
  }
  Areas().current = 1;
}

void DBCREATE(const std::string& name) {
  DBCLOSEAREA();
  std::vector<FieldDef> fields = {
      {"FIELD_NAME", FieldType::kCharacter, 10, 0},
      {"FIELD_TYPE", FieldType::kCharacter, 1, 0},
      {"FIELD_LEN", FieldType::kNumeric, 3, 0},
      {"FIELD_DEC", FieldType::kNumeric, 3, 0},
  };
  Place(Table::Create(WithExtension(name, ".dbf"), std::move(fields)));
}

void DBCREATE(const std::string& name, const std::string& structure) {
  // The structure file is closed, read again from its first row to its end,
  // closed, and the table created from its rows.
  DBCLOSEAREA();
  std::vector<StructureRow> rows;
  {
    std::unique_ptr<Table> source = Table::Open(WithExtension(structure, ".dbf"));
    if (source) {
      const int name_field = source->FieldIndex("FIELD_NAME");
      const int type_field = source->FieldIndex("FIELD_TYPE");
      const int length_field = source->FieldIndex("FIELD_LEN");
      const int decimals_field = source->FieldIndex("FIELD_DEC");
      for (source->GoTop(); !source->Eof(); source->Skip(1)) {
        StructureRow row;
        // A column the structure file lacks leaves its default: an empty name, an empty type, or 0
        // for length and decimals.
        if (name_field >= 0) row.name = source->GetText(name_field);
        if (type_field >= 0) row.type = source->GetText(type_field);
        row.length = length_field >= 0 ? source->GetNumber(length_field).whole() : 0;
        row.decimals = decimals_field >= 0 ? source->GetNumber(decimals_field).whole() : 0;
        rows.push_back(std::move(row));
      }
      source->Close();
    }
  }
  std::vector<FieldDef> fields;
  for (const StructureRow& row : rows) {
    FieldDef f;
    std::string trimmed = LTRIM(TRIM(row.name));
    for (char& c : trimmed) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // Names are trimmed, put in ASCII upper case and cut to 10 characters, the width of
    // FIELD_NAME.
    f.name = trimmed.substr(0, 10);
    // Only the first letter of the type counts; an empty type, like any letter other than N or M,
    // gives a character field.
    const char letter = row.type.empty() ? 'C' : row.type[0];
    switch (letter) {
      case 'n':
      case 'N':
        f.type = FieldType::kNumeric;
        f.width = static_cast<int>(row.length);
        f.decimals = static_cast<int>(row.decimals);
        break;
      case 'm':
      case 'M':
        f.type = FieldType::kMemo;
        // The length given in the row is ignored for a memo field.
        f.width = 10;
        break;
      default:
        f.type = FieldType::kCharacter;
        // Character fields have no decimals, so that column carries the multiples of 256 of a long
        // width: length 44 with decimals 1 gives 44 + 256 = 300.
        f.width = static_cast<int>(row.length + 256 * row.decimals);
        break;
    }
    fields.push_back(std::move(f));
  }
  Place(Table::Create(WithExtension(name, ".dbf"), std::move(fields)));
}

void DBUSEAREA(const std::string& name, CallSite where) {
  // Noted before the old table is closed, so that a failure in closing it is also traced to this
  // call.
  NoteCall(where);
  DBCLOSEAREA();
  Place(Table::Open(WithExtension(name, ".dbf")));
}

void DBAPPEND(CallSite where) {
  NoteCall(where);
  Need("DBAPPEND").Append();
}
void DBDELETE() { Need("DBDELETE").Delete(); }
void DBPACK(CallSite where) {
  NoteCall(where);
  Need("__DBPACK").Pack();
}

// The table is looked up once, so the walk stays on it even if a callback selects another area; a
// callback must not close it, since the reference would dangle. An empty condition accepts each
// row.
void DBEVAL(const std::function<void()>& action, const std::function<bool()>& condition,
            CallSite where) {
  NoteCall(where);
  Table& table = Need("DBEVAL");
  for (table.GoTop(); !table.Eof(); table.Skip(1)) {
    if (!condition || condition()) action();
  }
}

void DBSKIP(int64_t n, CallSite where) {
  NoteCall(where);
  Need("DBSKIP").Skip(n);
}

void DBGOTOP(CallSite where) {
  NoteCall(where);
  Need("DBGOTOP").GoTop();
}

void DBGOTO(int64_t recno, CallSite where) {
  NoteCall(where);
  Need("DBGOTO").GoTo(recno);
}

// These three answer for an empty area instead of raising an error; EOF_ is then true, so a loop
// that runs until the end stops at once.
int64_t RECNO() { return CurrentTable() ? CurrentTable()->RecNo() : 0; }
bool EOF_() { return CurrentTable() ? CurrentTable()->Eof() : true; }
int64_t LASTREC() { return CurrentTable() ? CurrentTable()->RecCount() : 0; }

void DBLOCATE(const std::function<bool()>& condition) {
  Table& table = Need("__DBLOCATE");
  for (table.GoTop(); !table.Eof(); table.Skip(1)) {
    // Returning in mid-walk is what leaves the table on the matching row. The condition is called
    // unchecked, so unlike in DBEVAL it must not be empty.
    if (condition()) return;
  }
}

void DBCREATEINDEX(const std::string& name, const std::string& expression, CallSite where) {
  NoteCall(where);
  Need("DBCREATEINDEX").CreateIndex(WithExtension(name, ".ntx"), expression);
}

void DBCOPY(const std::string& name, CallSite where) {
  NoteCall(where);
  Need("__DBCOPY").CopyTo(WithExtension(name, ".dbf"));
}

void DBAPP(const std::string& name, CallSite where) {
  NoteCall(where);
  Need("__DBAPP").AppendFrom(WithExtension(name, ".dbf"));
}

Text FieldText(std::string_view name, CallSite where) {
  NoteCall(where);
  Table& table = Need("FIELDGET");
  // The name is looked up again on each call, so an unknown field is raised as an error before
  // anything is read.
  return table.GetText(NeedField(table, name, "FIELDGET"));
}

Number FieldNumber(std::string_view name, CallSite where) {
  NoteCall(where);
  Table& table = Need("FIELDGET");
  return table.GetNumber(NeedField(table, name, "FIELDGET"));
}

Text FieldMemo(std::string_view name, CallSite where) {
  NoteCall(where);
  Table& table = Need("FIELDGET");
  return table.GetMemo(NeedField(table, name, "FIELDGET"));
}

void FieldPut(std::string_view name, std::string_view text, CallSite where) {
  NoteCall(where);
  Table& table = Need("FIELDPUT");
  table.PutText(NeedField(table, name, "FIELDPUT"), text);
}

void FieldPut(std::string_view name, Number value, CallSite where) {
  NoteCall(where);
  Table& table = Need("FIELDPUT");
  table.PutNumber(NeedField(table, name, "FIELDPUT"), value);
}

}  // namespace refyears
