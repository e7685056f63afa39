// The staging cursor: the current record of the staging table `data` in work
// area 1, read as its two fields `pointer` (6 characters) and `field` (999)
// without copying them. Past the last record both read as blanks.
//
// The views point into the table's record window and stay valid only until
// the cursor moves; read them again after every move.
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/table.h"

namespace refyears {

class StagingCursor {
 public:
  // `table` is the staging table; it must outlive the cursor.
  explicit StagingCursor(Table& table)
      : table_(table),
        pointer_field_(table.FieldIndex("pointer")),
        field_field_(table.FieldIndex("field")) {}

  bool Eof() const { return table_.Eof(); }
  int64_t RecNo() const { return table_.RecNo(); }
  void Skip(int64_t n) { table_.Skip(n); }
  void GoTo(int64_t recno) { table_.GoTo(recno); }

  std::string_view pointer() const { return Read(pointer_field_); }
  std::string_view field() const { return Read(field_field_); }

 private:
  std::string_view Read(int field) const {
    return field < 0 ? std::string_view() : table_.Raw(field);
  }

  Table& table_;
  int pointer_field_;
  int field_field_;
};

}  // namespace refyears
