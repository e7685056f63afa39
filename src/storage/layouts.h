// The layout of every table the run creates, field by field, as the table
// definitions write them into the structure file: type letters in lower case,
// no width for the memo field, decimals only for `quantile`.
#pragma once

#include <string_view>
#include <vector>

namespace refyears {

struct FieldSpec {
  std::string_view name;
  char type;     // 'c', 'n' or 'm'
  int length;    // 0: no width written (the memo field)
  int decimals;  // written only when > 0
};

using Layout = std::vector<FieldSpec>;

const Layout& DataLayout();    // data:   pointer, field
const Layout& TiLayout();      // ti:     the paper table, with the memo field abs
const Layout& AuLayout();      // au
const Layout& CsLayout();      // cs
const Layout& KwLayout();      // kw
const Layout& CrLayout();      // cr
const Layout& Rpys2Layout();   // rpys2 (and rpys): rpy, rpys
const Layout& MedianExtra();   // the two rows added for median: median, quantile

// The table definition through the structure file "temp", in the current area.
// How the structure file is made empty before the rows of a layout are added:
enum class StructureStart {
  kRecreate,  // temp.dbf deleted and created anew (the first definition of a stage)
  kEmpty,     // temp opened, every row marked and the file packed
  kKeep,      // temp opened as it is, the rows appended to those it holds
};
// Makes the structure file ready, appends one row per field of `layout`, and
// creates table `name` from it, open and empty in the current area.
void DefineTable(std::string_view name, const Layout& layout, StructureStart start);

}  // namespace refyears
