// The staging cursor: the current record of the staging table `data` in work
// area 1, read as its two fields `pointer` (6 characters) and `field` (999)
// without copying them. Past the last record both read as blanks.
//
// The views point into the table's record window (or into the records read
// again from the cleaned export, see staged_rows.h) and stay valid only until
// the cursor moves; read them again after every move. The moves are the
// table's own; while the table is still being loaded beside the walk (see
// parallel_load.h) the cursor keeps the place itself, by the same rules, and
// hands it to the table once the load has ended.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "import/parallel_load.h"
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
    padded_.resize(table.fields().size());
    for (size_t i = 0; i < table.fields().size(); ++i) {
      offsets_.push_back(offset);
      offset += static_cast<size_t>(table.fields()[i].width);
    }
  }

  // The same, with `table` still being loaded by `load`; the cursor stands on
  // the first of the records the load makes.
  StagingCursor(Table& table, std::unique_ptr<StagedRows> rows, ParallelLoad& load)
      : StagingCursor(table, std::move(rows)) {
    load_ = &load;
    count_ = load.records();
    blank_record_.assign(static_cast<size_t>(table.record_length()), ' ');
  }

  bool Eof() const { return load_ ? recno_ > count_ : table_.Eof(); }
  int64_t RecNo() const { return load_ ? recno_ : table_.RecNo(); }
  void Skip(int64_t n) {
    if (!load_) return table_.Skip(n);
    load_->AnswerWaitingQuestion();
    if (n > 0) {
      recno_ = static_cast<uint32_t>(std::min<int64_t>(int64_t{recno_} + n, int64_t{count_} + 1));
    } else if (n < 0) {
      recno_ = count_ == 0 ? 1 : static_cast<uint32_t>(std::max<int64_t>(int64_t{recno_} + n, 1));
    }
  }
  void GoTo(int64_t recno) {
    if (!load_) return table_.GoTo(recno);
    recno_ = recno >= 1 && recno <= count_ ? static_cast<uint32_t>(recno) : count_ + 1;
  }
  // Waits for a load beside the walk to end, and puts the table where the
  // cursor stands. Returns what the load left (nothing without a load).
  StagedText Attach() const {
    if (!load_) return StagedText();
    ParallelLoad* load = std::exchange(load_, nullptr);
    StagedText staged = load->Finish();
    table_.GoTo(recno_);
    return staged;
  }

  std::string_view pointer() const { return Read(pointer_field_); }
  std::string_view field() const { return Read(field_field_); }
  // TrimmedEnd(field()), without scanning blanks that are known to be padding.
  std::string_view trimmed_field() const {
    if (field_field_ < 0) return std::string_view();
    if (const std::optional<std::string_view> line = StagedLine()) {
      const size_t offset = offsets_[static_cast<size_t>(field_field_)];
      const size_t width = Width(field_field_);
      return TrimmedEnd(line->size() > offset ? line->substr(offset, width) : std::string_view());
    }
    return TrimmedEnd(Read(field_field_));
  }

 private:
  size_t Width(int field) const {
    return static_cast<size_t>(table_.fields()[static_cast<size_t>(field)].width);
  }

  // The line of the current record from the cleaned export, when it has it.
  std::optional<std::string_view> StagedLine() const {
    if (rows_ == nullptr || Eof()) return std::nullopt;
    return rows_->Line(static_cast<uint32_t>(RecNo()));
  }

  std::string_view Read(int field) const {
    if (field < 0) return std::string_view();
    const size_t width = Width(field);
    if (load_ && Eof()) return std::string_view(blank_record_).substr(0, width);
    if (const std::optional<std::string_view> line = StagedLine()) {
      const size_t offset = offsets_[static_cast<size_t>(field)];
      if (offset + width <= line->size()) return line->substr(offset, width);
      // The field reaches into the record's padding: a blank-padded copy.
      std::string& padded = padded_[static_cast<size_t>(field)];
      padded.assign(width, ' ');
      if (offset < line->size()) line->copy(padded.data(), line->size() - offset, offset);
      return padded;
    }
    Attach();  // the table has it, once loaded
    return table_.Raw(field);
  }

  Table& table_;
  int pointer_field_;
  int field_field_;
  std::unique_ptr<StagedRows> rows_;
  std::vector<size_t> offsets_;              // of each field in a record, after the deletion flag
  mutable std::vector<std::string> padded_;  // by field: its last blank-padded copy
  // While a load runs beside the walk: the load, the place, the records.
  mutable ParallelLoad* load_ = nullptr;
  uint32_t recno_ = 1;
  uint32_t count_ = 0;
  std::string blank_record_;  // what a field reads past the last record
};

}  // namespace refyears
