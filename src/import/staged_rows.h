// The records of the staging table read again from the cleaned export they
// were cut from, where the table holds them blank-padded to 1005 bytes each:
// the file is a small fraction of the table, so the record parser reads an
// eighth of the bytes, mostly still in the page cache.
//
// The lines are cut as the load cut them and held in a ring of the most
// recent records. A record that has left the ring (the parser went back past
// a long line) or that the file cannot give (a failed read) is not given: the
// caller reads it from the table, which holds the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

  // The bytes of record `recno` after its deletion flag, blank-padded to the
  // record's length; empty when the record is not to be had here. `line`
  // tells how many of them came from its line (the rest are blanks).
  std::string_view Record(uint32_t recno, size_t* line = nullptr);

  static constexpr size_t kRingRecords = 4096;

 private:
  StagedRows(FileDescriptor file, size_t record_bytes);
  void Keep(std::string_view line);  // the next record, into the ring
  bool Advance();                    // cuts the next piece of the file; false at its end

  struct Cutter;
  FileDescriptor file_;
  size_t record_bytes_;
  std::unique_ptr<char[]> ring_;
  std::vector<size_t> held_;  // the line bytes in each slot of the ring, the rest blank
  uint64_t cut_ = 0;          // records cut so far
  std::unique_ptr<char[]> buffer_;
  size_t buffer_used_ = 0, buffer_filled_ = 0;
  char last_byte_ = 0;
  bool ended_ = false;
  std::unique_ptr<Cutter> cutter_;
};

}  // namespace refyears
