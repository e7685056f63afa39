// The six numbered work areas and the table operations of the run, by the names
// the run's algorithms use. Each acts on the table of the current work area; on
// an area without a table it raises "Workarea not in use" (DBCMD/2001).
//
// Table names get the extension ".dbf" when they have none, index names ".ntx";
// every name refers to the current working directory. The operations that can
// fail note their call site (`where`), so that a call trace shows the line of
// the procedure that called them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/number.h"
#include "base/text.h"
#include "storage/table.h"

namespace refyears {

constexpr int kWorkAreas = 6;

void DBSELECTAREA(int area);  // 1 to 6
int CurrentArea();
Table* CurrentTable();         // nullptr when the area is empty
Table* TableInArea(int area);  // nullptr when the area is empty

// Creates the structure file `name` (four fields FIELD_NAME C 10, FIELD_TYPE C 1,
// FIELD_LEN N 3, FIELD_DEC N 3) and opens it in the current area.
void DBCREATE(const std::string& name);
// Creates table `name` from the rows of the structure file `structure`, leaving
// it open, empty, in the current area.
void DBCREATE(const std::string& name, const std::string& structure);
// Opens an existing table in the current area, positioned on its first row.
void DBUSEAREA(const std::string& name, CallSite where = CallSite::Here());
void DBCLOSEAREA();
void DBCLOSEALL(CallSite where = CallSite::Here());  // every area; area 1 becomes current

void DBAPPEND(CallSite where = CallSite::Here());
void DBDELETE();
void DBPACK(CallSite where = CallSite::Here());
// From the first row to the end: `action` for each row where `condition` holds.
void DBEVAL(const std::function<void()>& action, const std::function<bool()>& condition = {},
            CallSite where = CallSite::Here());

void DBSKIP(int64_t n = 1, CallSite where = CallSite::Here());
void DBGOTOP(CallSite where = CallSite::Here());
void DBGOTO(int64_t recno, CallSite where = CallSite::Here());
int64_t RECNO();
bool EOF_();  // EOF is a macro of the C library
int64_t LASTREC();
// Goes to the first row, in order, for which `condition` holds; else the end.
void DBLOCATE(const std::function<bool()>& condition);

// Creates index file `name` (".ntx" added) over `expression` ("rpy", "-rpys"),
// which becomes the controlling order; the table goes to its first row.
void DBCREATEINDEX(const std::string& name, const std::string& expression,
                   CallSite where = CallSite::Here());
// Copies all rows, in the controlling order, into a new table file.
void DBCOPY(const std::string& name, CallSite where = CallSite::Here());
// Appends all rows of the table file `name`, in record order, field by name;
// an index file beside it is never opened.
void DBAPP(const std::string& name, CallSite where = CallSite::Here());

// Field reads and writes of the current row, by name (case-insensitive).
Text FieldText(std::string_view name,
               CallSite where = CallSite::Here());  // a character field, full width
Number FieldNumber(std::string_view name, CallSite where = CallSite::Here());
Text FieldMemo(std::string_view name, CallSite where = CallSite::Here());
void FieldPut(std::string_view name, std::string_view text,
              CallSite where = CallSite::Here());  // character or memo
void FieldPut(std::string_view name, Number value, CallSite where = CallSite::Here());  // numeric
inline void FieldPut(std::string_view name, int value, CallSite where = CallSite::Here()) {
  FieldPut(name, Number(value), where);
}
inline void FieldPut(std::string_view name, int64_t value, CallSite where = CallSite::Here()) {
  FieldPut(name, Number(value), where);
}

// Closes every table and forgets the areas (used by tests and at the end of a run).
void ResetWorkAreas();

}  // namespace refyears
