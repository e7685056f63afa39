#include "import/parallel_load.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "import/line_cutter.h"
#include "storage/table.h"

namespace refyears {
namespace {

// Thrown on the load's thread when the main thread ends the run while the
// load waits for an answer: the load stops where it stands, as a Quit stops
// a load in place.
struct LoadAbandoned {};

// The rows the lines of the open file make, cut as the load cuts them; none
// when the file cannot be read to its end or holds too many.
std::optional<uint32_t> CountRows(int text, uint64_t length, size_t record_bytes) {
  uint64_t rows = 0;
  LineCutter lines(record_bytes, [&rows](std::string_view) { ++rows; });
  std::vector<char> buffer(kStagingReadBytes);
  uint64_t offset = 0;
  char last = 0;
  for (;;) {
    const Transfer got = ReadFullAt(text, offset, buffer.data(), buffer.size());
    if (got.error != 0) return std::nullopt;
    if (got.done == 0) break;
    lines.Feed(buffer.data(), got.done);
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
  if (!rows || !table.Reserve(*rows)) return nullptr;
  return std::unique_ptr<ParallelLoad>(
      new ParallelLoad(file, identity, std::move(text), table, *rows));
}

ParallelLoad::ParallelLoad(std::string file, FileIdentity identity, FileDescriptor text,
                           Table& table, uint32_t records)
    : file_(std::move(file)),
      identity_(identity),
      text_(std::move(text)),
      table_(table),
      records_(records),
      trace_([] {
        CallLevel level("__DBSDF", 0);
        return CurrentCallTrace();
      }()),
      main_thread_(std::this_thread::get_id()) {
  asks_ = SetErrorHandler([this](const Error& error) { return Handle(error); });
  thread_ = std::thread([this] { Load(); });
}

ParallelLoad::~ParallelLoad() {
  if (finished_) return;
  WaitForLoad(/*ask=*/false);
  SetErrorHandler(std::move(asks_));
}

void ParallelLoad::Load() {
  bool whole = false;
  uint64_t loaded = 0;
  std::exception_ptr failure;
  try {
    whole = AppendLines(text_.get(), file_, table_, loaded);
  } catch (const LoadAbandoned&) {
  } catch (...) {
    failure = std::current_exception();
  }
  const std::lock_guard lock(mutex_);
  whole_ = whole;
  loaded_ = loaded;
  failure_ = failure;
  ended_ = true;
  changed_.notify_all();
}

Choice ParallelLoad::Handle(const Error& error) {
  if (std::this_thread::get_id() == main_thread_) {
    // The main thread's failure comes after the whole load, as in place.
    WaitForLoad(/*ask=*/true);
    return asks_ ? asks_(error) : Choice::kQuit;
  }
  std::unique_lock lock(mutex_);
  question_ = error;
  question_waiting_.store(true, std::memory_order_release);
  changed_.notify_all();
  changed_.wait(lock, [this] { return answer_.has_value() || abandon_; });
  if (!answer_) throw LoadAbandoned();
  const Choice choice = *answer_;
  answer_.reset();
  return choice;
}

void ParallelLoad::AnswerQuestion() {
  Error question;
  {
    const std::lock_guard lock(mutex_);
    if (!question_) return;
    question = *question_;
  }
  Choice choice = Choice::kQuit;
  CallTrace own = SwapCallTrace(trace_);
  try {
    if (asks_) choice = asks_(question);
    // Quit, and a choice the error does not offer, end the run as they end
    // it in place, reported with the load's call levels.
    if (!Permits(question, choice)) throw QuitRun(QuitReport(question));
  } catch (...) {
    SwapCallTrace(std::move(own));
    {
      const std::lock_guard lock(mutex_);
      abandon_ = true;
      question_.reset();
      question_waiting_.store(false, std::memory_order_release);
      changed_.notify_all();
    }
    WaitForLoad(/*ask=*/false);
    throw;
  }
  SwapCallTrace(std::move(own));
  const std::lock_guard lock(mutex_);
  answer_ = choice;
  question_.reset();
  question_waiting_.store(false, std::memory_order_release);
  changed_.notify_all();
}

void ParallelLoad::WaitForLoad(bool ask) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return ended_ || question_.has_value(); });
      if (!question_) break;
      if (!ask) {
        abandon_ = true;
        question_.reset();
        question_waiting_.store(false, std::memory_order_release);
        changed_.notify_all();
        continue;
      }
    }
    AnswerQuestion();
  }
  if (thread_.joinable()) thread_.join();
}

StagedText ParallelLoad::Finish() {
  if (finished_) return staged_;
  WaitForLoad(/*ask=*/true);
  finished_ = true;
  SetErrorHandler(std::move(asks_));
  if (failure_) std::rethrow_exception(failure_);
  FileIdentity now;
  if (whole_ && table_.RecCount() == records_ && IdentifyFile(text_.get(), now) &&
      now == identity_ && now.length == loaded_) {
    staged_ = StagedText{file_, identity_, &table_, records_};
  }
  return staged_;
}

}  // namespace refyears
