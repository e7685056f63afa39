// The staging load on a thread of its own, while the main thread creates the
// result tables and the record parser walks the same lines, read again from
// the cleaned export (see staged_rows.h). The parser never needs the table
// while the load runs, so the two run side by side; the files they leave are
// the ones the load and then the parser leave, one after the other.
//
// That holds only where the load cannot fail for what the parser does beside
// it, so the load runs on its own thread only when, before it starts, the
// rows are counted and the table's disk space for all of them is held
// (Table::Reserve): the parser's tables cannot then take the load's room, and
// the file-size limit cannot stop it. Otherwise the caller loads in place.
//
// Every question is asked on the main thread (see base/worker_questions.h):
// while the load runs, a failure of the main thread first waits for the load
// to end, so its error box comes when it would come one step after the
// other. A failure of the load itself (a read or write error that the held
// room cannot prevent) is asked about when the main thread next reads a
// record, with the call levels of the load; Quit there ends the load where
// it stands, as it ends a load in place.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "base/file.h"
#include "base/worker_questions.h"
#include "import/staging_load.h"

namespace refyears {

class Table;

class ParallelLoad {
 public:
  // Starts loading the lines of `file` into `table`, which must be empty,
  // without an index, and outlive the load. nullptr when the load should run
  // in place: the file cannot be read to its end or its rows' room cannot be
  // held (see above).
  static std::unique_ptr<ParallelLoad> Start(const std::string& file, Table& table);
  // Waits for the load to end (a question it asks now ends it where it stands).
  ~ParallelLoad();
  ParallelLoad(const ParallelLoad&) = delete;
  ParallelLoad& operator=(const ParallelLoad&) = delete;

  const std::string& file() const { return file_; }
  const FileIdentity& identity() const { return identity_; }
  // The rows the load makes.
  uint32_t records() const { return records_; }

  // Asks the question the load waits on, if any; cheap otherwise, so it can
  // be called for every record the parser reads.
  void AnswerWaitingQuestion() { questions_.AnswerWaiting(); }
  // Waits for the load to end, asking its questions; then the table is the
  // main thread's again. Returns what the load left, as DBSDF tells it.
  StagedText Finish();

 private:
  ParallelLoad(std::string file, FileIdentity identity, FileDescriptor text, Table& table,
               uint32_t records);
  void Load();  // the load's thread
  void Join();

  const std::string file_;
  const FileIdentity identity_;
  const FileDescriptor text_;
  Table& table_;
  const uint32_t records_;
  WorkerQuestions questions_;

  // Written by the load's thread before it ends.
  bool whole_ = false;          // every line was loaded
  uint64_t loaded_ = 0;         // bytes read
  std::exception_ptr failure_;  // what else ended the load
  std::thread thread_;
  bool finished_ = false;
  StagedText staged_;
};

// The staging load as the record parser finds it: ended, with what it left
// in `staged`, or still running beside it in `load`.
struct StagingState {
  StagedText staged;
  std::unique_ptr<ParallelLoad> load;
};

}  // namespace refyears
