#include "storage/table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "base/error.h"
#include "base/numeric_format.h"
#include "storage/coding.h"
#include "storage/dbf_format.h"
#include "storage/entry_sort.h"
#include "storage/locked_file.h"
#include "storage/memo_file.h"
#include "storage/ntx.h"

namespace refyears {
namespace {

constexpr size_t kWindowBytes = 1 << 20;

char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperByte(c);
  return out;
}

// Field names match without regard to case; compared byte by byte, since a
// field is looked up by name on every read and write.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperByte(a[i]) != UpperByte(b[i])) return false;
  }
  return true;
}

std::string MemoPath(const std::string& table_path) {
  size_t dot = table_path.rfind('.');
  size_t slash = table_path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return table_path + ".dbt";
  }
  return table_path.substr(0, dot) + ".dbt";
}

bool HasMemo(const std::vector<FieldDef>& fields) {
  return std::any_of(fields.begin(), fields.end(),
                     [](const FieldDef& f) { return f.type == FieldType::kMemo; });
}

// Opens or creates with the engine's Retry/Default dialogue around it.
std::unique_ptr<LockedFile> OpenWithRetry(const std::string& path, bool create, int subcode,
                                          bool can_default) {
  std::unique_ptr<LockedFile> file;
  RetryWhileAsked(
      [&] {
        file = LockedFile::Open(path, create);
        if (file) return 0;
        const int code = errno;
        // A table held by another program fails quietly.
        return !create && can_default && (code == EWOULDBLOCK || code == EAGAIN) ? 0 : code;
      },
      [&](int code) {
        return create ? CreateError(path, subcode, code, can_default)
                      : OpenError(path, subcode, code, can_default);
      });
  return file;
}

// Creates or opens the memo file with the engine's Retry dialogue around it
// (no Default: a table without its memo file is not opened).
std::unique_ptr<MemoFile> MemoWithRetry(const std::string& memo_path, bool create) {
  std::unique_ptr<MemoFile> memo;
  RetryWhileAsked(
      [&] {
        memo = create ? MemoFile::Create(memo_path) : MemoFile::Open(memo_path);
        return memo ? 0 : errno;
      },
      [&](int code) {
        return create ? CreateError(memo_path, subcode::kMemoCreate, code, false)
                      : OpenError(memo_path, subcode::kMemoOpen, code, false);
      });
  return memo;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creating and opening

std::unique_ptr<Table> Table::Make(const std::string& path, std::vector<FieldDef> fields,
                                   std::unique_ptr<LockedFile> file) {
  auto table = std::unique_ptr<Table>(new Table());
  table->path_ = path;
  table->fields_ = std::move(fields);
  table->file_ = std::move(file);
  table->Layout();
  return table;
}

void Table::Layout() {
  offsets_.clear();
  int offset = 1;  // after the mark byte
  for (const FieldDef& f : fields_) {
    offsets_.push_back(offset);
    offset += f.width;
  }
  record_length_ = offset;
  header_length_ = dbf::HeaderLength(static_cast<int>(fields_.size()));
  blank_row_.assign(static_cast<size_t>(record_length_), ' ');
  window_capacity_ = static_cast<uint32_t>(std::max<size_t>(1, kWindowBytes / record_length_));
  window_.reset();  // allocated by the first read or append: many tables only pass through
  window_allocated_ = 0;
  window_count_ = 0;
  window_first_ = 1;
}

std::unique_ptr<Table> Table::Create(const std::string& path, std::vector<FieldDef> fields) {
  CallLevel level("DBCREATE", 0);
  auto file = OpenWithRetry(path, /*create=*/true, subcode::kCreate, /*can_default=*/true);
  if (!file) return nullptr;
  file->Empty();
  auto table = Make(path, std::move(fields), std::move(file));
  // The table file is written whole before its memo file is made, so that a
  // memo file that cannot be created leaves a sound, empty table behind.
  table->WriteEnd();
  if (HasMemo(table->fields_)) {
    table->memo_ = MemoWithRetry(MemoPath(path), /*create=*/true);
    if (!table->memo_) return nullptr;
  }
  table->changed_ = false;
  table->recno_ = 1;  // empty: at its end
  return table;
}

std::unique_ptr<Table> Table::Open(const std::string& path) {
  CallLevel level("DBUSEAREA", 0);
  auto file = OpenWithRetry(path, /*create=*/false, subcode::kOpen, /*can_default=*/true);
  if (!file) return nullptr;

  char header[dbf::kHeaderSize] = {};
  file->ReadAt(0, header, sizeof header);
  const uint32_t count = GetU32(header + dbf::kCountAt);
  const int header_length = GetU16(header + dbf::kHeaderLengthAt);

  std::vector<FieldDef> fields;
  char descriptor[dbf::kDescriptorSize];
  for (int at = dbf::kHeaderSize; at + dbf::kDescriptorSize <= header_length;
       at += dbf::kDescriptorSize) {
    if (file->ReadAt(static_cast<uint64_t>(at), descriptor, sizeof descriptor) <
            sizeof descriptor ||
        descriptor[0] == dbf::kTerminator) {
      break;
    }
    FieldDef f;
    f.name.assign(descriptor, strnlen(descriptor, dbf::kNameSize));
    f.type = static_cast<FieldType>(descriptor[dbf::kTypeAt]);
    const uint8_t width = static_cast<uint8_t>(descriptor[dbf::kWidthAt]);
    const uint8_t decimals = static_cast<uint8_t>(descriptor[dbf::kDecimalsAt]);
    if (f.type == FieldType::kCharacter) {
      f.width = width + 256 * decimals;
    } else {
      f.width = width;
      f.decimals = decimals;
    }
    fields.push_back(std::move(f));
  }

  auto table = Make(path, std::move(fields), std::move(file));
  // Records start where the header says, should another writer have left
  // room after the field list.
  if (header_length > table->header_length_) table->header_length_ = header_length;
  // A header that claims more rows than the file holds is trusted only as far
  // as the file goes.
  const uint64_t size = table->file_->Size();
  const uint64_t room = size > static_cast<uint64_t>(table->header_length_)
                            ? (size - table->header_length_) / table->record_length_
                            : 0;
  table->count_ = static_cast<uint32_t>(std::min<uint64_t>(count, room));
  if (HasMemo(table->fields_)) {
    table->memo_ = MemoWithRetry(MemoPath(path), /*create=*/false);
    if (!table->memo_) return nullptr;
  }
  table->recno_ = 1;
  return table;
}

Table::~Table() {
  try {
    Close();
  } catch (...) {
    // Closing on the way out of a failed run: the failure was reported already.
  }
}

void Table::Close() {
  if (!file_) return;
  LeaveRow();
  Flush();
  if (index_) {
    if (!index_->Close()) {
      const int code = errno;
      RaiseError(WriteError(index_->path(), subcode::kWrite, code));
    }
    index_.reset();
  }
  if (changed_) WriteEnd();
  if (memo_) memo_->Close();
  memo_.reset();
  file_.reset();
}

int Table::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (SameName(fields_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The header and the end of the file

void Table::WriteHeader() {
  std::string header(static_cast<size_t>(header_length_), '\0');
  char* h = header.data();
  h[dbf::kVersionAt] = HasMemo(fields_) ? dbf::kVersionWithMemo : dbf::kVersion;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  h[dbf::kDateAt] = static_cast<char>(local.tm_year);
  h[dbf::kDateAt + 1] = static_cast<char>(local.tm_mon + 1);
  h[dbf::kDateAt + 2] = static_cast<char>(local.tm_mday);
  PutU32(h + dbf::kCountAt, count_);
  PutU16(h + dbf::kHeaderLengthAt, static_cast<uint16_t>(header_length_));
  PutU16(h + dbf::kRecordLengthAt, static_cast<uint16_t>(record_length_));
  char* d = h + dbf::kHeaderSize;
  for (const FieldDef& f : fields_) {
    std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), dbf::kNameSize - 1));
    d[dbf::kTypeAt] = static_cast<char>(f.type);
    if (f.type == FieldType::kCharacter) {
      d[dbf::kWidthAt] = static_cast<char>(f.width & 0xFF);
      d[dbf::kDecimalsAt] = static_cast<char>((f.width >> 8) & 0xFF);
    } else {
      d[dbf::kWidthAt] = static_cast<char>(f.width);
      d[dbf::kDecimalsAt] = static_cast<char>(f.decimals);
    }
    d += dbf::kDescriptorSize;
  }
  d[0] = dbf::kTerminator;
  file_->WriteAt(0, header.data(), header.size());
}

void Table::WriteEnd() {
  WriteHeader();
  const uint64_t end =
      static_cast<uint64_t>(header_length_) + static_cast<uint64_t>(count_) * record_length_;
  file_->WriteAt(end, &dbf::kEndMark, 1);
  file_->Truncate(end + 1);
}

// ---------------------------------------------------------------------------
// Moves

void Table::GoTop() {
  LeaveRow();
  if (index_) {
    recno_ = index_->First() ? index_->Recno() : count_ + 1;
  } else {
    recno_ = 1;
  }
}

void Table::GoBottom() {
  LeaveRow();
  if (index_) {
    recno_ = index_->Last() ? index_->Recno() : count_ + 1;
  } else {
    recno_ = count_ == 0 ? 1 : count_;
  }
}

void Table::GoTo(int64_t recno) {
  LeaveRow();
  recno_ = (recno >= 1 && recno <= count_) ? static_cast<uint32_t>(recno) : count_ + 1;
}

void Table::Skip(int64_t n) {
  const bool was_pending = pending_ != 0;
  LeaveRow();
  if (!index_) {
    if (n > 0) {
      recno_ = static_cast<uint32_t>(std::min<int64_t>(int64_t{recno_} + n, int64_t{count_} + 1));
    } else if (n < 0) {
      recno_ = static_cast<uint32_t>(std::max<int64_t>(int64_t{recno_} + n, 1));
      if (count_ == 0) recno_ = 1;
    }
    return;
  }
  if (n == 0) return;
  if (Eof()) {
    if (n > 0) return;
    if (!index_->Last()) return;
    recno_ = index_->Recno();
    ++n;
  } else if (was_pending || !index_->Valid() || index_->Recno() != recno_ ||
             index_->Key() != KeyOf(recno_)) {
    // Find the current row's place in the index by its current key. A row
    // whose key was changed has no entry there; the cursor then stands on
    // the entry after that place, which is already one step forward.
    if (!index_->Seek(KeyOf(recno_), recno_) && n > 0) {
      if (!index_->Valid()) {
        recno_ = count_ + 1;
        return;
      }
      --n;
    }
  }
  for (; n > 0; --n) {
    if (!index_->Next()) {
      recno_ = count_ + 1;
      return;
    }
  }
  for (; n < 0; ++n) {
    if (!index_->Prev()) break;  // before the first row: stays on the first
  }
  recno_ = index_->Recno();
}

// ---------------------------------------------------------------------------
// Rows

void Table::Append() { AppendWith({}); }

void Table::AppendRecord(std::string_view data) { AppendWith(data); }

// The new row is written once: the data, then blanks after it, so a staging
// row of 1006 bytes is not blanked whole before its line is copied in.
void Table::AppendWith(std::string_view data) {
  LeaveRow();
  if (count_ == std::numeric_limits<uint32_t>::max() - 1) return;
  const uint32_t recno = count_ + 1;
  const bool extends_window = window_count_ < window_capacity_ &&
                              window_first_ + window_count_ == recno &&
                              (window_count_ > 0 || (recno - 1) % window_capacity_ == 0);
  if (!extends_window) {
    Flush();
    window_first_ = (recno - 1) / window_capacity_ * window_capacity_ + 1;
    window_count_ = 0;
    AllocateWindow(recno - window_first_ + 1);
    if (window_first_ < recno) {
      window_count_ = recno - window_first_;
      const size_t bytes = static_cast<size_t>(window_count_) * record_length_;
      const size_t got =
          file_->ReadAt(static_cast<uint64_t>(header_length_) +
                            static_cast<uint64_t>(window_first_ - 1) * record_length_,
                        window_.get(), bytes);
      // Records missing from a damaged file read as blank rows.
      if (got < bytes) std::memset(window_.get() + got, ' ', bytes - got);
    }
  } else {
    AllocateWindow(window_count_ + 1);
  }
  char* row = window_.get() + static_cast<size_t>(window_count_) * record_length_;
  const size_t copied = std::min<size_t>(data.size(), static_cast<size_t>(record_length_ - 1));
  row[0] = ' ';
  if (copied > 0) std::memcpy(row + 1, data.data(), copied);
  std::memset(row + 1 + copied, ' ', static_cast<size_t>(record_length_) - 1 - copied);
  ++window_count_;
  ++count_;
  recno_ = recno;
  WritableRow();
  if (index_) pending_ = recno;
}

bool Table::Reserve(uint32_t records) {
  // The rows, and the end mark after them.
  return file_ != nullptr && file_->Reserve(static_cast<uint64_t>(header_length_) +
                                            static_cast<uint64_t>(records) * record_length_ + 1);
}

void Table::Delete() {
  if (char* row = WritableRow()) row[0] = dbf::kMarked;
}

bool Table::Deleted() const { return CurrentRow()[0] == dbf::kMarked; }

void Table::Pack() {
  CallLevel level("DBPACK", 0);
  LeaveRow();
  Flush();
  // Kept records move down in record order; reads stay ahead of the writes.
  std::string out;
  out.reserve(std::min<size_t>(kWindowBytes, static_cast<size_t>(count_) * record_length_) +
              record_length_);
  uint64_t out_offset = header_length_;
  uint32_t kept = 0;
  for (uint32_t r = 1; r <= count_; ++r) {
    const char* row = Row(r);
    if (row[0] == dbf::kMarked) continue;
    out.append(row, static_cast<size_t>(record_length_));
    ++kept;
    if (out.size() >= kWindowBytes) {
      file_->WriteAt(out_offset, out.data(), out.size());
      out_offset += out.size();
      out.clear();
    }
  }
  if (!out.empty()) file_->WriteAt(out_offset, out.data(), out.size());
  window_count_ = 0;
  window_first_ = 1;
  count_ = kept;
  changed_ = true;
  WriteEnd();
  if (index_) {
    const std::string index_path = index_->path();
    index_->Close();
    BuildIndex(index_path);
  }
  recno_ = 1;
  if (index_) GoTop();
}

// ---------------------------------------------------------------------------
// Fields

std::string_view Table::Raw(int field) const {
  return std::string_view(CurrentRow() + offsets_[static_cast<size_t>(field)],
                          static_cast<size_t>(fields_[static_cast<size_t>(field)].width));
}

Text Table::GetText(int field) const {
  if (fields_[static_cast<size_t>(field)].type == FieldType::kMemo) return GetMemo(field);
  return Text(Raw(field));
}

Number Table::GetNumber(int field) const {
  const FieldDef& f = fields_[static_cast<size_t>(field)];
  if (f.type != FieldType::kNumeric) return Number(0);
  return ParseNumeric(Raw(field), f.decimals);
}

Text Table::GetMemo(int field) const {
  if (!memo_ || fields_[static_cast<size_t>(field)].type != FieldType::kMemo) return Text();
  const Number block = ParseNumeric(Raw(field), 0);
  if (block.whole() <= 0) return Text();
  return memo_->Read(static_cast<uint32_t>(block.whole()));
}

void Table::PutText(int field, std::string_view text) {
  char* row = WritableRow();
  if (row == nullptr) return;
  const FieldDef& f = fields_[static_cast<size_t>(field)];
  char* at = row + offsets_[static_cast<size_t>(field)];
  const size_t width = static_cast<size_t>(f.width);
  if (f.type == FieldType::kMemo) {
    std::memset(at, ' ', width);
    if (text.empty() || !memo_) return;
    const uint32_t block = memo_->Write(text);
    const std::string digits = std::to_string(block);
    std::memcpy(at + width - digits.size(), digits.data(), digits.size());
    return;
  }
  const size_t n = std::min(text.size(), width);
  std::memcpy(at, text.data(), n);
  std::memset(at + n, ' ', width - n);
}

void Table::PutNumber(int field, Number value) {
  char* row = WritableRow();
  if (row == nullptr) return;
  const FieldDef& f = fields_[static_cast<size_t>(field)];
  char* at = row + offsets_[static_cast<size_t>(field)];
  const size_t width = static_cast<size_t>(f.width);
  if (value.is_whole() && f.decimals == 0) {
    if (FormatWholeNumeric(value.whole(), f.width, at)) return;
  } else if (std::optional<std::string> text = FormatNumeric(value, f.width, f.decimals)) {
    std::memcpy(at, text->data(), width);
    return;
  }
  std::memset(at, '*', width);
  RaiseError(DataWidthError(Upper(f.name)));  // Default leaves the asterisks
}

}  // namespace refyears
