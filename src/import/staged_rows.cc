/*
 * Hands out a record's text by its number, cutting the file forward and keeping the latest lines
 * in a ring. Line has Advance feed one piece after another until the record is reached; the cutter
 * passes lines to Keep, which stores and counts them. That count is the link to the table: the nth
 * line cut is record n. Nothing is cut twice, so a record once written over stays out of reach.
 */
#include "import/staged_rows.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "import/line_cutter.h"
#include "storage/table.h"

namespace refyears {
namespace {

// The file is cut in pieces this small, so that one piece makes at most a
// quarter of the ring's records (a line takes at least its CR LF).
constexpr size_t kPieceBytes = StagedRows::kRingRecords / 2;

}  // namespace

struct StagedRows::Cutter {
  struct Sink {
    StagedRows* rows;
    void operator()(std::string_view line) const { rows->Keep(line); }
  };
  Cutter(size_t limit, StagedRows* rows) : lines(limit, Sink{rows}) {}
  LineCutter<Sink> lines;
};

std::unique_ptr<StagedRows> StagedRows::For(const StagedText& staged, const Table& table) {
  if (staged.table != &table || staged.records != table.RecCount() || table.HasIndex()) {
    return nullptr;
  }
  return Of(staged.file, staged.identity, table);
}

std::unique_ptr<StagedRows> StagedRows::Of(const std::string& file, const FileIdentity& identity,
                                           const Table& table) {
  // Identified through the open descriptor, so that the state compared is that of the very file
  // the later reads use.
  FileDescriptor text = OpenForReading(file);
  FileIdentity now;
  if (!text.is_open() || !IdentifyFile(text.get(), now) || !(now == identity)) return nullptr;
  const size_t record_bytes = static_cast<size_t>(std::max(table.record_length() - 1, 0));
  return std::unique_ptr<StagedRows>(new StagedRows(std::move(text), record_bytes));
}

StagedRows::StagedRows(FileDescriptor file, size_t record_bytes)
    : file_(std::move(file)),
      record_bytes_(record_bytes),
      text_bytes_(std::max(kRingBytes, record_bytes)),
      held_(kRingRecords),
      buffer_(new char[kStagingReadBytes]),
      cutter_(new Cutter(record_bytes, this)) {
  // Pages of the ring are touched only as lines reach them.
  text_ = std::make_unique_for_overwrite<char[]>(text_bytes_);
}

StagedRows::~StagedRows() = default;

void StagedRows::Keep(std::string_view line) {
  const size_t n = std::min(line.size(), record_bytes_);
  uint64_t at = text_end_;
  // A line is never split across the end: with 1048576 ring bytes, at = 1048000 and n = 1005, `at`
  // moves to 1048576, which is offset 0.
  if (at % text_bytes_ + n > text_bytes_) at += text_bytes_ - at % text_bytes_;  // round the end
  if (n > 0) std::memcpy(text_.get() + at % text_bytes_, line.data(), n);
  held_[static_cast<size_t>(cut_ % kRingRecords)] = Held{at, n};
  text_end_ = at + n;
  ++cut_;
}

bool StagedRows::Advance() {
  if (ended_) return false;
  if (buffer_used_ == buffer_filled_) {
    const Transfer got = ReadSome(file_.get(), buffer_.get(), kStagingReadBytes);
    if (got.error != 0) {
      ended_ = true;  // the records from here on are read from the table
      return false;
    }
    if (got.done == 0) {
      // The end shows only as a read of 0 bytes, hence the last byte kept from the read before.
      // Finish may still yield a line, so the caller is told to look again.
      cutter_->lines.Finish(last_byte_ == kEndOfFileMark);
      ended_ = true;
      return true;
    }
    buffer_used_ = 0;
    buffer_filled_ = got.done;
    last_byte_ = buffer_[got.done - 1];
  }
  const size_t n = std::min(kPieceBytes, buffer_filled_ - buffer_used_);
  cutter_->lines.Feed(buffer_.get() + buffer_used_, n);
  buffer_used_ += n;
  return true;
}

std::optional<std::string_view> StagedRows::Line(uint32_t recno) {
  if (recno == 0) return std::nullopt;
  while (cut_ < recno && Advance()) {
  }
  // The first test keeps the unsigned subtraction from wrapping. With 5000 records cut, 905 is the
  // oldest still held (5000 - 905 = 4095).
  if (recno > cut_ || cut_ - recno >= kRingRecords) return std::nullopt;
  const Held& held = held_[(recno - 1) % kRingRecords];
  if (held.length > 0 && held.at + text_bytes_ < text_end_) return std::nullopt;  // written over
  return std::string_view(text_.get() + held.at % text_bytes_, held.length);
}

}  // namespace refyears
