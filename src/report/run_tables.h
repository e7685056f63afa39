// Whether the tables in the folder are those a complete run of refyears
// leaves, before anything is read from them:
//
// - the frame of each table: the header and record lengths of its layout, a
//   field list whose widths make up the record length, a file length of
//   header + records x record length + 1, and the end mark 0x1A last. A table
//   cut while it was written, or whose header count a stopped run never
//   updated, fails here.
// - the order in which a run writes its files: scopus.txt first, then the
//   tables of the import (data.dbf, ti.dbf, cr.dbf), then rpys.dbf, rpys.ntx
//   and median.dbf. A file older than one written before it is left from
//   another run: the run that wrote the newer files failed or was stopped, or
//   a table was brought in from elsewhere. scopus.txt, data.dbf and rpys.ntx
//   are not read by the report and may have been removed; the order is
//   checked among the files that are there.
// - that scopus.ris, when it is there, is not newer than the first of those
//   files: a run reads it before it writes anything, so a newer export is not
//   the one the tables come from (replaced since, or its run was stopped
//   before its first write and left the earlier run's tables whole).
//
// Each check costs a stat and a header read per file. The contents are
// checked against each other while they are read (tables.h).
#pragma once

#include <cstdint>
#include <string>

namespace refyears::report {

// The frame of one table file: `header_length` and `record_length` as its
// layout gives them, `memo` when its version byte marks a memo file.
struct TableFrame {
  int header_length = 0;
  int record_length = 0;
  bool memo = false;
};
// On success *records is the count of its header.
bool CheckFrame(const std::string& path, const TableFrame& frame, uint32_t* records,
                std::string* error);

// The frames of ti, cr, rpys and median, the order of the run's files and
// the time of the export, in the current folder; first of all, that no run
// is at work in it.
bool CheckRunTables(std::string* error);

// What a message about tables that fail a check ends with.
extern const char kNotOfACompleteRun[];

}  // namespace refyears::report
