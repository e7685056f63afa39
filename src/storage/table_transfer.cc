// Whole-table transfers: a copy into a new table file of the same layout, and
// the rows of another table file appended field by name.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "storage/table.h"

namespace refyears {

void Table::CopyTo(const std::string& path) {
  CallLevel level("DBCOPY", 0);
  // The row still pending gets its key into the index first; otherwise a walk in index order would
  // miss it.
  LeaveRow();
  auto target = Create(path, fields_);
  if (target) {
    const bool memo_fields = std::any_of(fields_.begin(), fields_.end(), [](const FieldDef& f) {
      return f.type == FieldType::kMemo;
    });
    for (GoTop(); !Eof(); Skip(1)) {
      // The row goes over without its first byte, the deletion mark, which the next line copies
      // separately so that a deleted row stays deleted in the copy.
      target->AppendRecord(std::string_view(CurrentRow() + 1, record_length_ - 1));
      if (char* row = target->WritableRow()) row[0] = CurrentRow()[0];
      if (memo_fields) {
        for (size_t i = 0; i < fields_.size(); ++i) {
          if (fields_[i].type == FieldType::kMemo) {
            // The copied bytes of a memo field only refer to this table's memo text, so the text
            // itself is stored anew in the target.
            target->PutText(static_cast<int>(i), GetMemo(static_cast<int>(i)));
          }
        }
      }
    }
    target->Close();
  }
  // The table ends past its last record even when the target could not be created and no walk took
  // place.
  recno_ = count_ + 1;
}

void Table::AppendFrom(const std::string& path) {
  CallLevel level("DBAPP", 0);
  LeaveRow();
  auto source = Open(path);
  if (!source) return;
  // For each field of this table, its namesake in the source, if any.
  std::vector<int> from(fields_.size(), -1);
  // A field without a namesake keeps -1 and stays as Append left it.
  for (size_t i = 0; i < fields_.size(); ++i) from[i] = source->FieldIndex(fields_[i].name);
  for (uint32_t r = 1; r <= source->RecCount(); ++r) {
    source->GoTo(r);
    Append();
    for (size_t i = 0; i < fields_.size(); ++i) {
      const int s = from[i];
      if (s < 0) continue;
      const FieldDef& mine = fields_[i];
      const FieldDef& theirs = source->fields()[static_cast<size_t>(s)];
      const int field = static_cast<int>(i);
      if (mine.type == FieldType::kNumeric && theirs.type == FieldType::kNumeric) {
        // With equal width and decimals the stored text is copied unchanged, so a blank number
        // stays blank.
        if (mine.width == theirs.width && mine.decimals == theirs.decimals) {
          std::memcpy(WritableRow() + offsets_[i], source->Raw(s).data(),
                      static_cast<size_t>(mine.width));
        } else if (!std::all_of(source->Raw(s).begin(), source->Raw(s).end(),
                                [](char c) { return c == ' '; })) {
          // Reached only for a value that isn't all spaces; a blank one is not written, since
          // blank and 0 differ in the file.
          PutNumber(field, source->GetNumber(s));
        }
      } else if (mine.type != FieldType::kNumeric && theirs.type != FieldType::kNumeric) {
        // A numeric field paired with a non-numeric one matches neither branch and is not filled.
        PutText(field, source->GetText(s));
      }
    }
  }
  source->Close();
}

}  // namespace refyears
