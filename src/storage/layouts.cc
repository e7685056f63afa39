/*
 * Holds the field lists of the tables and creates tables from them through the structure file
 * temp. DefineTable prepares temp in the current work area, adds one row per field and creates the
 * named table from those rows. DefineStagingTable makes temp anew, while DefineResultTables opens
 * the temp that is already there, so a definition with kRecreate has to come first. Both select a
 * work area before defining, because DefineTable works in whichever is current.
 */
#include "storage/layouts.h"

#include <string>

#include "storage/files.h"
#include "storage/workareas.h"

namespace refyears {

const Layout& DataLayout() {
  static const Layout layout = {{"pointer", 'c', 6, 0}, {"field", 'c', 999, 0}};
  return layout;
}

const Layout& TiLayout() {
  static const Layout layout = {
      {"nr", 'c', 9, 0},        {"type", 'c', 6, 0},  {"ti", 'c', 254, 0},      {"jf", 'c', 254, 0},
      {"ja", 'c', 80, 0},       {"vol", 'c', 6, 0},   {"is", 'c', 6, 0},        {"bp", 'c', 6, 0},
      {"ep", 'c', 6, 0},        {"py", 'c', 7, 0},    {"sn", 'c', 25, 0},       {"abs", 'm', 0, 0},
      {"tc", 'n', 5, 0},        {"exp", 'c', 25, 0},  {"doi", 'c', 50, 0},      {"la", 'c', 20, 0},
      {"funding", 'c', 100, 0}, {"url", 'c', 120, 0}, {"corradr", 'c', 120, 0},
  };
  return layout;
}

const Layout& AuLayout() {
  static const Layout layout = {
      {"nr", 'c', 9, 0}, {"au", 'c', 30, 0}, {"lastn", 'c', 30, 0}, {"init", 'c', 30, 0}};
  return layout;
}

const Layout& CsLayout() {
  static const Layout layout = {
      {"nr", 'c', 9, 0},       {"cs", 'c', 250, 0},  {"dept", 'c', 90, 0},   {"univ", 'c', 90, 0},
      {"country", 'c', 60, 0}, {"city", 'c', 60, 0}, {"street", 'c', 90, 0},
  };
  return layout;
}

const Layout& KwLayout() {
  static const Layout layout = {{"nr", 'c', 9, 0}, {"kw", 'c', 30, 0}};
  return layout;
}

const Layout& CrLayout() {
  static const Layout layout = {
      {"nr", 'c', 9, 0}, {"crnr", 'c', 4, 0}, {"cr", 'c', 254, 0}, {"rpy", 'n', 4, 0}};
  return layout;
}

const Layout& Rpys2Layout() {
  static const Layout layout = {{"rpy", 'n', 5, 0}, {"rpys", 'n', 9, 0}};
  return layout;
}

const Layout& MedianExtra() {
  // The width counts the decimal point: 7 with 2 decimals holds up to 9999.99.
  static const Layout layout = {{"median", 'n', 9, 0}, {"quantile", 'n', 7, 2}};
  return layout;
}

const std::vector<ImportTable>& ImportResultTables() {
  // An entry refers to its layout rather than copying it; the layouts are function statics, so the
  // references stay valid.
  static const std::vector<ImportTable> tables = {
      {"ti", TiLayout(), area::kPapers},     {"au", AuLayout(), area::kAuthors},
      {"cs", CsLayout(), area::kAddresses},  {"kw", KwLayout(), area::kKeywords},
      {"cr", CrLayout(), area::kReferences},
  };
  return tables;
}

void DefineTable(std::string_view name, const Layout& layout, StructureStart start,
                 CallSite where) {
  NoteCall(where);
  switch (start) {
    case StructureStart::kRecreate:
      FERASE("temp.dbf");
      DBCREATE("temp");
      break;
    case StructureStart::kEmpty:
      DBUSEAREA("temp");
      // DBDELETE only marks a row; DBPACK then drops the marked ones. Without both, the previous
      // table's fields would be carried into this one.
      DBEVAL([] { DBDELETE(); });
      DBPACK();
      break;
    case StructureStart::kKeep:
      DBUSEAREA("temp");
      break;
  }
  for (const FieldSpec& field : layout) {
    DBAPPEND();
    FieldPut("FIELD_NAME", field.name);
    // The type is a single char with no terminator, so the view is given its length of 1.
    FieldPut("FIELD_TYPE", std::string_view(&field.type, 1));
    // For abs the length is 0, so FIELD_LEN stays as the append left it.
    if (field.length > 0) FieldPut("FIELD_LEN", Number(field.length));
    if (field.decimals > 0) FieldPut("FIELD_DEC", Number(field.decimals));
  }
  DBCREATE(std::string(name), "temp");
}

void DefineStagingTable() {
  DBSELECTAREA(area::kStaging);
  DefineTable("data", DataLayout(), StructureStart::kRecreate);
}

void DefineResultTables() {
  for (const ImportTable& table : ImportResultTables()) {
    DBSELECTAREA(table.area);
    DefineTable(table.name, table.layout, StructureStart::kEmpty);
    if (table.area == area::kPapers) DBUSEAREA(std::string(table.name));
  }
}

}  // namespace refyears
