// One open dBASE III table (.dbf), with its memo file (.dbt) and at most one
// controlling NTX index. The bytes of the files are described in dbf_format.h,
// memo_file.h and ntx.h.
//
// Rows are reached through one window of consecutive records held in memory
// (about 1 MiB), written back when the window moves or the table closes: a walk
// or a run of appends costs one system call per window, never one per field.
//
// While a table is open the file is held with an exclusive flock(2) and an
// exclusive open-file-description fcntl lock; a file held by another program
// makes creating or opening it fail with DOS error 32.
//
// Failures go through RaiseError (storage/error.h); when the user passes one
// over (Default) the factory functions return nullptr.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/number.h"
#include "base/text.h"

namespace refyears {

class MemoFile;
class NtxIndex;
class LockedFile;

enum class FieldType : char { kCharacter = 'C', kNumeric = 'N', kMemo = 'M' };

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  FieldType type = FieldType::kCharacter;
  int width = 0;  // a character field may be up to 65535 wide
  int decimals = 0;
};

class Table {
 public:
  // Creates `path` anew (an existing file is replaced), and its memo file when a
  // field is a memo. The new table is empty and at its end.
  static std::unique_ptr<Table> Create(const std::string& path, std::vector<FieldDef> fields);
  // Opens an existing table, positioned on its first row. A file held by another
  // program fails quietly (nullptr, no message).
  static std::unique_ptr<Table> Open(const std::string& path);
  ~Table();  // closes
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Writes back what is buffered, rewrites the header of a changed table, ends
  // the records with 0x1A, and releases the locks. Safe to call twice.
  void Close();

  const std::string& path() const { return path_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  int FieldIndex(std::string_view name) const;  // case-insensitive; -1 when absent
  uint32_t RecCount() const { return count_; }
  int record_length() const { return record_length_; }

  // Moves (in the controlling order when there is one).
  uint32_t RecNo() const { return recno_; }  // RecCount() + 1 at the end
  bool Eof() const { return recno_ > count_; }
  void GoTop();
  void GoBottom();
  void GoTo(int64_t recno);  // 0 or beyond the last row: the end
  void Skip(int64_t n);

  // Rows.
  void Append();                             // a blank row, now current
  void AppendRecord(std::string_view data);  // a row whose fields are `data`, cut or padded
  void Delete();
  bool Deleted() const;
  void Pack();
  // Holds the disk space for the table to grow to `records` rows, so that
  // writing them cannot fail for want of room or for the file-size limit;
  // false when that cannot be promised (nothing is held then).
  bool Reserve(uint32_t records);

  // Fields of the current row; at the end reads are blank and writes store nothing.
  std::string_view Raw(int field) const;  // the stored bytes of the field
  Text GetText(int field) const;
  Number GetNumber(int field) const;
  Text GetMemo(int field) const;
  void PutText(int field, std::string_view text);  // character: cut or padded; memo: stored
  void PutNumber(int field, Number value);         // data width error when it does not fit

  // Indexes and transfers.
  // Creates `index_path` over the key expression (a field name, or "-" and a
  // field name), makes it the controlling order and goes to its first row.
  void CreateIndex(const std::string& index_path, const std::string& expression);
  bool HasIndex() const { return index_ != nullptr; }
  NtxIndex* index() const { return index_.get(); }
  // Copies every row, in the controlling order, into a new table file of the
  // same layout; this table stands at its end afterwards.
  void CopyTo(const std::string& path);
  // Appends every row of the table file `path`, in record order, field by name.
  void AppendFrom(const std::string& path);

 private:
  Table() = default;
  static std::unique_ptr<Table> Make(const std::string& path, std::vector<FieldDef> fields,
                                     std::unique_ptr<LockedFile> file);
  void Layout();                           // offsets and record length from the fields
  void AppendWith(std::string_view data);  // a row whose fields are `data`, cut or padded
  char* Row(uint32_t recno) const;         // the record's bytes, loading its window
  const char* CurrentRow() const;          // the current record, or blanks at the end
  char* WritableRow();                     // the current record for writing; nullptr at the end
  void Flush() const;                      // writes back the changed records of the window
  void AllocateWindow(uint32_t records) const;  // room for that many records, held ones kept
  void LeaveRow();                              // enters a row appended under the index
  std::string KeyOf(uint32_t recno);
  void WriteHeader();
  void WriteEnd();  // header, 0x1A after the last record, file cut there
  void BuildIndex(const std::string& index_path);

  std::string path_;
  std::vector<FieldDef> fields_;
  std::vector<int> offsets_;  // offset of each field within a record (after the mark byte)
  int header_length_ = 0;
  int record_length_ = 0;
  uint32_t count_ = 0;
  uint32_t recno_ = 1;
  bool changed_ = false;
  std::string blank_row_;
  std::unique_ptr<LockedFile> file_;
  std::unique_ptr<MemoFile> memo_;

  // The controlling index: a field key, negated for an expression "-field".
  std::unique_ptr<NtxIndex> index_;
  std::string index_expression_;
  int index_field_ = -1;
  bool index_negated_ = false;
  int index_key_size_ = 0;
  uint32_t pending_ = 0;  // a row appended under the index, entered when it is left

  // The window of consecutive records held in memory.
  mutable std::unique_ptr<char[]> window_;  // uninitialised: a page is touched when used
  mutable uint32_t window_first_ = 1;       // record number of the window's first record
  mutable uint32_t window_count_ = 0;       // records held
  uint32_t window_capacity_ = 1;            // records of a full window
  mutable uint32_t window_allocated_ = 0;   // records the memory has room for
  mutable uint32_t dirty_first_ = 0;        // changed records, as window positions [first, last)
  mutable uint32_t dirty_last_ = 0;
};

}  // namespace refyears
