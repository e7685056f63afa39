#include "import/parallel_load.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "import/line_cutter.h"
#include "storage/table.h"

namespace refyears {
namespace {

// The rows the lines of the open file make, cut as the load cuts them; none
// when the file cannot be read to its end or holds too many.
std::optional<uint32_t> CountRows(int text, uint64_t length, size_t record_bytes) {
  uint64_t rows = 0;
  LineCutter lines(record_bytes, [&rows](std::string_view) { ++rows; });
  const auto buffer = std::make_unique_for_overwrite<char[]>(kStagingReadBytes);
  uint64_t offset = 0;
  char last = 0;
  for (;;) {
    const Transfer got = ReadFullAt(text, offset, buffer.get(), kStagingReadBytes);
    if (got.error != 0) return std::nullopt;
    if (got.done == 0) break;
    lines.Feed(buffer.get(), got.done);
    offset += got.done;
    last = buffer[got.done - 1];
  }
  lines.Finish(last == kEndOfFileMark);
  // A table stops taking rows short of the largest record number.
  if (offset != length || rows >= std::numeric_limits<uint32_t>::max() - 1) return std::nullopt;
  return static_cast<uint32_t>(rows);
}

}  // namespace

std::unique_ptr<ParallelLoad> ParallelLoad::Start(const std::string& file, Table& table) {
  if (table.RecCount() != 0 || table.HasIndex()) return nullptr;
  FileDescriptor text = OpenForReading(file);
  FileIdentity identity;
  if (!text.is_open() || !IdentifyFile(text.get(), identity)) return nullptr;
  const size_t record_bytes = static_cast<size_t>(std::max(table.record_length() - 1, 0));
  const std::optional<uint32_t> rows = CountRows(text.get(), identity.length, record_bytes);
  FileIdentity counted;  // a file that changed while it was counted is loaded in place
  if (!rows || !IdentifyFile(text.get(), counted) || !(counted == identity) ||
      !table.Reserve(*rows)) {
    return nullptr;
  }
  try {
    return std::unique_ptr<ParallelLoad>(
        new ParallelLoad(file, identity, std::move(text), table, *rows));
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had: the load runs in place, into the room held
  }
}

// The load's questions are shown with the call levels it has in place.
CallTrace LoadTrace() {
  CallLevel level("__DBSDF", 0);
  return CurrentCallTrace();
}

ParallelLoad::ParallelLoad(std::string file, FileIdentity identity, FileDescriptor text,
                           Table& table, uint32_t records)
    : file_(std::move(file)),
      identity_(identity),
      text_(std::move(text)),
      table_(table),
      records_(records),
      questions_(LoadTrace()) {
  // The load never takes a stop signal: it goes to the main thread, which
  // holds it back while a table of its takes a new file's name.
  const StopSignalsHeld for_the_load;
  thread_ = std::thread([this] { Load(); });
}

ParallelLoad::~ParallelLoad() {
  if (!finished_) {
    questions_.WaitForWorker(/*ask=*/false);
    Join();
  }
}

void ParallelLoad::Load() {
  try {
    whole_ = AppendLines(text_.get(), file_, table_, loaded_);
  } catch (const WorkAbandoned&) {
  } catch (...) {
    failure_ = std::current_exception();
  }
  questions_.WorkerEnded();
}

void ParallelLoad::Join() {
  if (thread_.joinable()) thread_.join();
}

StagedText ParallelLoad::Finish() {
  if (finished_) return staged_;
  questions_.WaitForWorker(/*ask=*/true);
  Join();
  finished_ = true;
  if (failure_) std::rethrow_exception(failure_);
  FileIdentity now;
  if (whole_ && table_.RecCount() == records_ && IdentifyFile(text_.get(), now) &&
      now == identity_ && now.length == loaded_) {
    staged_ = StagedText{file_, identity_, &table_, records_};
  }
  return staged_;
}

}  // namespace refyears
