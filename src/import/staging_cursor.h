// The staging cursor: the current record of the staging table `data` in work
// area 1, read as its two fields `pointer` (6 characters) and `field` (999)
// without copying them. Past the last record both read as blanks.
//
// The views point into the table's record window (or into the records read
// again from the cleaned export, see staged_rows.h) and stay valid only until
// the cursor moves; read them again after every move. The moves are always
// the table's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "import/staged_rows.h"
#include "storage/table.h"

namespace refyears {

class StagingCursor {
 public:
  // `table` is the staging table; it must outlive the cursor.
  // With `rows`, the fields are read from them wherever they have the record.
  explicit StagingCursor(Table& table, std::unique_ptr<StagedRows> rows = nullptr)
      : table_(table),
        pointer_field_(table.FieldIndex("pointer")),
        field_field_(table.FieldIndex("field")),
        rows_(std::move(rows)) {
    size_t offset = 0;
    for (size_t i = 0; i < table.fields().size(); ++i) {
      offsets_.push_back(offset);
      offset += static_cast<size_t>(table.fields()[i].width);
    }
  }

  bool Eof() const { return table_.Eof(); }
  int64_t RecNo() const { return table_.RecNo(); }
  void Skip(int64_t n) { table_.Skip(n); }
  void GoTo(int64_t recno) { table_.GoTo(recno); }

  std::string_view pointer() const { return Read(pointer_field_); }
  std::string_view field() const { return Read(field_field_); }
  // TrimmedEnd(field()), without scanning blanks that are known to be padding.
  std::string_view trimmed_field() const {
    size_t line = 0;
    const std::string_view field = Read(field_field_, &line);
    const size_t offset = field_field_ < 0 ? 0 : offsets_[static_cast<size_t>(field_field_)];
    return TrimmedEnd(field.substr(0, line > offset ? line - offset : 0));
  }

 private:
  // `line`, when given, is set to the bytes of the record that are not known
  // to be padding (all of them when the record comes from the table).
  std::string_view Read(int field, size_t* line = nullptr) const {
    if (line != nullptr) *line = static_cast<size_t>(table_.record_length());
    if (field < 0) return std::string_view();
    if (rows_ != nullptr && !table_.Eof()) {
      const std::string_view record = rows_->Record(table_.RecNo(), line);
      if (!record.empty()) {
        return record.substr(
            offsets_[static_cast<size_t>(field)],
            static_cast<size_t>(table_.fields()[static_cast<size_t>(field)].width));
      }
    }
    return table_.Raw(field);
  }

  Table& table_;
  int pointer_field_;
  int field_field_;
  std::unique_ptr<StagedRows> rows_;
  std::vector<size_t> offsets_;  // of each field in a record, after the deletion flag
};

}  // namespace refyears
