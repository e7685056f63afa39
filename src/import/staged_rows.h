// The records of the staging table read again from the cleaned export they
// were cut from, where the table holds them blank-padded to 1005 bytes each:
// the file is a small fraction of the table, so the record parser reads an
// eighth of the bytes, mostly still in the page cache.
//
// The lines are cut as the load cut them and the most recent ones are held
// in a ring of 1 MiB, packed one after another: copying a line costs its own
// bytes and stays in the caches, where a slot per record would spread the
// lines 1005 bytes apart (and touch four times the memory). The blanks that
// pad a record are left to the reader. A record that has left the ring (the
// parser went back past a long line) or that the file cannot give (a failed
// read) is not given: the caller reads it from the table, which holds the
// same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "import/staging_load.h"

namespace refyears {

class Table;

class StagedRows {
 public:
  // The records of `table` from the file of `staged`; nullptr when `staged`
  // is not the whole load of `table` as it stands, or the file has changed
  // since.
  static std::unique_ptr<StagedRows> For(const StagedText& staged, const Table& table);
  // The records that the lines of `file` make in `table`, however far its
  // load has come; nullptr when the file is no longer in the state `identity`.
  static std::unique_ptr<StagedRows> Of(const std::string& file, const FileIdentity& identity,
                                        const Table& table);
  ~StagedRows();
  StagedRows(const StagedRows&) = delete;
  StagedRows& operator=(const StagedRows&) = delete;

  // The bytes of record `recno` that came from its line (at most the record's
  // length after its deletion flag; the rest of the record is blanks), or
  // nothing when the record is not to be had here. The view stays valid until
  // the next call for a record not yet cut.
  std::optional<std::string_view> Line(uint32_t recno);

  // The ring holds at most this many records, and this many bytes of lines
  // (or one record, when a record is longer).
  static constexpr size_t kRingRecords = 4096;
  static constexpr size_t kRingBytes = size_t{1} << 20;

 private:
  StagedRows(FileDescriptor file, size_t record_bytes);
  void Keep(std::string_view line);  // the next record, into the ring
  bool Advance();                    // cuts the next piece of the file; false at its end

  struct Cutter;
  // Where a record's line lies: its first byte counted over all lines put in
  // the ring so far (and the gaps at its end), and its length.
  struct Held {
    uint64_t at = 0;
    size_t length = 0;
  };

  FileDescriptor file_;
  size_t record_bytes_;
  // The lines of the most recent records, one after another; a line that
  // does not fit before the end goes to the start. Byte `at` lies at
  // at % text_bytes_, and is whole until the ring has gone round once more.
  std::unique_ptr<char[]> text_;
  size_t text_bytes_;
  uint64_t text_end_ = 0;   // where the line after the last one would begin
  std::vector<Held> held_;  // by record, modulo kRingRecords
  uint64_t cut_ = 0;        // records cut so far
  std::unique_ptr<char[]> buffer_;
  size_t buffer_used_ = 0, buffer_filled_ = 0;
  char last_byte_ = 0;
  bool ended_ = false;
  std::unique_ptr<Cutter> cutter_;
};

}  // namespace refyears
