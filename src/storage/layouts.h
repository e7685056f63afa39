// The schema of the run: the layout of every table it creates, field by
// field, as the table definitions write them into the structure file (type
// letters in lower case, no width for the memo field, decimals only for
// `quantile`), and the work area each stage keeps its tables in. The README's
// table "The files a run leaves" says what each table holds.
#pragma once

#include <string_view>
#include <vector>

#include "base/error.h"

namespace refyears {

struct FieldSpec {
  std::string_view name;
  char type;     // 'c', 'n' or 'm'
  int length;    // 0: no width written (the memo field)
  int decimals;  // written only when > 0
};

using Layout = std::vector<FieldSpec>;

const Layout& DataLayout();   // data:   pointer, field
const Layout& TiLayout();     // ti:     the paper table, with the memo field abs
const Layout& AuLayout();     // au
const Layout& CsLayout();     // cs
const Layout& KwLayout();     // kw
const Layout& CrLayout();     // cr
const Layout& Rpys2Layout();  // rpys2 (and rpys): rpy, rpys
const Layout& MedianExtra();  // the two rows added for median: median, quantile

// The work areas by the table each stage keeps in them.
namespace area {
// The import: the staging table and the five result tables.
inline constexpr int kStaging = 1;     // data
inline constexpr int kPapers = 2;      // ti
inline constexpr int kAuthors = 3;     // au
inline constexpr int kAddresses = 4;   // cs
inline constexpr int kKeywords = 5;    // kw
inline constexpr int kReferences = 6;  // cr
// The abstract export and the analysis: the table worked on (ti, cr, median),
// and beside it the year counts (rpys2).
inline constexpr int kWork = 1;
inline constexpr int kCounts = 2;
}  // namespace area

// A result table of the import: its name, layout and work area.
struct ImportTable {
  std::string_view name;
  const Layout& layout;
  int area;
};
// ti, au, cs, kw and cr, in the order they are defined.
const std::vector<ImportTable>& ImportResultTables();

// The table definition through the structure file "temp", in the current area.
// How the structure file is made empty before the rows of a layout are added:
enum class StructureStart {
  kRecreate,  // temp.dbf deleted and created anew (the first definition of a stage)
  kEmpty,     // temp opened, every row marked and the file packed
  kKeep,      // temp opened as it is, the rows appended to those it holds
};
// Makes the structure file ready, appends one row per field of `layout`, and
// creates table `name` from it, open and empty in the current area.
void DefineTable(std::string_view name, const Layout& layout, StructureStart start,
                 CallSite where = CallSite::Here());

// The import's staging table `data`, defined open and empty in its area
// through a new structure file; its area is current after.
void DefineStagingTable();
// The import's result tables, each defined open and empty in its own area
// (the structure file emptied for each); `ti` is opened anew after its
// definition. The area of `cr` is current after.
void DefineResultTables();

}  // namespace refyears
