// A table's controlling index: its creation over a numeric field (or its
// negation), the keys of the rows, and the rows appended under it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/numeric_format.h"
#include "storage/entry_sort.h"
#include "storage/ntx.h"
#include "storage/table.h"

namespace refyears {

void Table::LeaveRow() {
  if (pending_ == 0) return;
  const uint32_t recno = pending_;
  pending_ = 0;
  if (index_ && !index_->Insert(KeyOf(recno), recno)) {
    const int code = errno;
    RaiseError(WriteError(index_->path(), subcode::kWrite, code));
  }
}

std::string Table::KeyOf(uint32_t recno) {
  const FieldDef& f = fields_[static_cast<size_t>(index_field_)];
  std::string_view raw(Row(recno) + offsets_[static_cast<size_t>(index_field_)],
                       static_cast<size_t>(f.width));
  Number value = ParseNumeric(raw, f.decimals);
  if (index_negated_) value = -value;
  return EncodeNumericKey(value, index_key_size_, f.decimals);
}

void Table::CreateIndex(const std::string& index_path, const std::string& expression) {
  CallLevel level("DBCREATEINDEX", 0);
  LeaveRow();
  if (index_) {
    index_->Close();
    index_.reset();
  }
  std::string_view name = expression;
  const bool negated = !name.empty() && name.front() == '-';
  if (negated) name.remove_prefix(1);
  const int field = FieldIndex(name);
  if (field < 0 || fields_[static_cast<size_t>(field)].type != FieldType::kNumeric) {
    RaiseError(InvalidKey(index_path));
    return;
  }
  index_expression_ = expression;
  index_field_ = field;
  index_negated_ = negated;
  const FieldDef& f = fields_[static_cast<size_t>(field)];
  // A negated field is as wide as a whole number's text, 10.
  const int integer_width = negated ? 10 : f.width - (f.decimals > 0 ? f.decimals + 1 : 0);
  index_key_size_ = integer_width + (f.decimals > 0 ? f.decimals + 1 : 0);
  BuildIndex(index_path);
  GoTop();
}

void Table::BuildIndex(const std::string& index_path) {
  Flush();
  index_.reset();
  const FieldDef& f = fields_[static_cast<size_t>(index_field_)];
  // Keys as scaled whole numbers, sorted with their record numbers, so that
  // equal keys keep their record order. Keys and numbers pack into one word;
  // the sorter keeps a bounded number of them in memory.
  EntrySorter entries(std::filesystem::path(index_path).parent_path().string());
  int64_t scale = 1;
  for (int i = 0; i < f.decimals; ++i) scale *= 10;
  for (uint32_t r = 1; r <= count_; ++r) {
    std::string_view raw(Row(r) + offsets_[static_cast<size_t>(index_field_)],
                         static_cast<size_t>(f.width));
    Number value = ParseNumeric(raw, f.decimals);
    int64_t scaled =
        value.is_whole()
            ? value.whole() * scale
            : static_cast<int64_t>(value.value() * scale + (value.value() < 0 ? -0.5 : 0.5));
    if (index_negated_) scaled = -scaled;
    scaled = std::clamp<int64_t>(scaled, -(int64_t{1} << 31), (int64_t{1} << 31) - 1);
    entries.Add((static_cast<uint64_t>(scaled + (int64_t{1} << 31)) << 32) | r);
  }

  for (;;) {
    NtxIndex::Builder builder;
    if (!builder.Start(index_path, index_expression_, index_key_size_, f.decimals)) {
      if (RaiseError(CreateError(index_path, subcode::kIndexCreate, errno, true)) == Choice::kRetry)
        continue;
      return;  // Default: the table goes on without an index
    }
    // Equal keys come together, so a key is encoded once for its whole run.
    std::string key;
    std::optional<uint32_t> key_word;  // the high word of the entries `key` encodes
    const bool read_back = entries.ForEach([&](uint64_t e) {
      const uint32_t word = static_cast<uint32_t>(e >> 32);
      if (key_word != word) {
        const int64_t scaled = int64_t{word} - (int64_t{1} << 31);
        const Number value = f.decimals == 0
                                 ? Number(scaled)
                                 : Number::Fraction(static_cast<double>(scaled) / scale);
        key = EncodeNumericKey(value, index_key_size_, f.decimals);
        key_word = word;
      }
      builder.Add(key, static_cast<uint32_t>(e & 0xFFFFFFFFu));
    });
    const int read_error = errno;
    index_ = builder.Finish();
    if (!read_back) {
      index_.reset();  // cut short: reported as a failed write of the index
      errno = read_error;
    }
    if (index_) return;
    if (RaiseError(WriteError(index_path, subcode::kWrite, errno)) != Choice::kRetry) return;
  }
}

}  // namespace refyears
