#include "report/run_tables.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "base/file.h"
#include "storage/coding.h"
#include "storage/dbf_format.h"

namespace refyears::report {

const char kNotOfACompleteRun[] =
    "these are the tables of a failed or unfinished run, or of different runs: run refyears on "
    "scopus.ris here again";

namespace {

std::string Number(uint64_t n) { return std::to_string(n); }

// The widths of the field list, read as the engine reads them: a character
// field's width in two bytes, every other in one.
uint64_t RecordLengthOfFields(const std::string& header, int fields) {
  uint64_t length = 1;  // the mark byte
  for (int i = 0; i < fields; ++i) {
    const char* d = header.data() + dbf::kHeaderSize + dbf::kDescriptorSize * i;
    const auto width = static_cast<uint8_t>(d[dbf::kWidthAt]);
    const auto high = static_cast<uint8_t>(d[dbf::kDecimalsAt]);
    length += d[dbf::kTypeAt] == 'C' ? width + 256u * high : width;
  }
  return length;
}

std::string FrameFault(const std::string& header, uint64_t size, const TableFrame& frame, int fd) {
  if (size < static_cast<uint64_t>(dbf::kHeaderSize)) {
    return "is " + Number(size) + " bytes long, shorter than a table's header";
  }
  const char version = frame.memo ? dbf::kVersionWithMemo : dbf::kVersion;
  if (header[dbf::kVersionAt] != version) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<uint8_t>(header[dbf::kVersionAt]));
    return std::string("starts with the byte ") + byte + ", not the version byte of this table";
  }
  const int header_length = GetU16(header.data() + dbf::kHeaderLengthAt);
  const int record_length = GetU16(header.data() + dbf::kRecordLengthAt);
  const uint32_t count = GetU32(header.data() + dbf::kCountAt);
  if (header_length != frame.header_length) {
    return "its header length is " + Number(header_length) + " bytes, where this table's is " +
           Number(frame.header_length);
  }
  if (size < static_cast<uint64_t>(header_length)) return "is cut inside its field list";
  const int fields = (header_length - dbf::HeaderLength(0)) / dbf::kDescriptorSize;
  if (header[header_length - dbf::kTerminatorSize] != dbf::kTerminator) {
    return "its field list does not end where its header length says";
  }
  if (record_length != frame.record_length) {
    return "its record length is " + Number(record_length) + " bytes, where this table's is " +
           Number(frame.record_length);
  }
  const uint64_t widths = RecordLengthOfFields(header, fields);
  if (widths != static_cast<uint64_t>(record_length)) {
    return "its field widths make up records of " + Number(widths) +
           " bytes, not the record length " + Number(record_length);
  }
  const uint64_t records_end =
      static_cast<uint64_t>(header_length) + uint64_t{count} * static_cast<uint64_t>(record_length);
  if (size < records_end + 1) {
    const uint64_t whole = (size - header_length) / record_length;
    const uint64_t rest = (size - header_length) % record_length;
    return "its header counts " + Number(count) + " records, but the file " +
           (rest > 1 ? "ends inside record " + Number(whole + 1) : "holds " + Number(whole)) +
           " (cut while it was written?)";
  }
  if (size > records_end + 1) {
    return "the file holds " + Number(size - records_end - 1) + " bytes more than the " +
           Number(count) + " records its header counts (a run stopped before it wrote the header?)";
  }
  char last = 0;
  const Transfer t = ReadFullAt(fd, size - 1, &last, 1);
  if (t.done != 1 || last != dbf::kEndMark) return "does not end with the end mark 0x1A";
  return "";
}

// The files of a run in the stretches in which a complete run writes them:
// each file is last written no earlier than every file of the stretches
// before (a table never changed after its creation keeps the time it was
// created, which is why the tables of one stretch are not ordered among
// themselves). median.dbf stands last only when it holds rows: an empty
// series leaves it as it was created, before rpys.dbf was written.
const std::vector<std::vector<const char*>>& WriteOrder(bool median_last) {
  static const std::vector<std::vector<const char*>> with_median = {
      {"scopus.txt"}, {"data.dbf", "ti.dbf", "cr.dbf"}, {"rpys.dbf"}, {"rpys.ntx"}, {"median.dbf"}};
  static const std::vector<std::vector<const char*>> without = {
      {"scopus.txt"}, {"data.dbf", "ti.dbf", "cr.dbf"}, {"rpys.dbf"}, {"rpys.ntx"}};
  return median_last ? with_median : without;
}

// The local time of `t` to the second, with as many digits of the second's
// fraction as `digits` asks (0 to 9).
std::string LocalTime(const timespec& t, int digits) {
  std::tm local{};
  localtime_r(&t.tv_sec, &local);
  char text[48];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  if (digits > 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%09ld", static_cast<long>(t.tv_nsec));
    fraction[1 + digits] = '\0';
    std::snprintf(text + n, sizeof text - n, "%s", fraction);
  }
  return text;
}

// The two times, told apart: to the second, or with the digits that differ.
std::pair<std::string, std::string> Apart(const timespec& a, const timespec& b) {
  for (int digits : {0, 3, 9}) {
    std::pair<std::string, std::string> texts(LocalTime(a, digits), LocalTime(b, digits));
    if (texts.first != texts.second || digits == 9) return texts;
  }
  return {};
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// What a message about an export newer than the run's files says of it.
const char kOfAnEarlierExport[] =
    "the tables are of an earlier export (scopus.ris replaced since, or a run of it failed or was "
    "stopped before it wrote anything); run refyears on scopus.ris here again, or move scopus.ris "
    "away to report the tables as they are";

// What ends a message about the times of the files.
const char kCopiedWithoutTimes[] =
    " (a folder copied without its files' times looks the same: copy it with cp -rp)";

// When scopus.ris was last written: the later of its own time and, when it
// is a link, the link's; none when there is no export.
std::optional<timespec> ExportWritten() {
  struct stat target, link;
  if (stat("scopus.ris", &target) != 0) return std::nullopt;
  if (lstat("scopus.ris", &link) == 0 && Before(target.st_mtim, link.st_mtim)) return link.st_mtim;
  return target.st_mtim;
}

// A run holds its folder locked from its start to its end (an exclusive
// flock); a shared one, taken and given back at once, tells whether a run is
// at work, whose files are not yet those of a complete run.
bool RunAtWork() {
  const FileDescriptor folder = OpenFile(".", O_RDONLY | O_DIRECTORY);
  return folder.is_open() && flock(folder.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace

bool CheckFrame(const std::string& path, const TableFrame& frame, uint32_t* records,
                std::string* error) {
  const FileDescriptor fd = OpenForReading(path);
  if (!fd.is_open()) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  const uint64_t size = FileLength(fd.get());
  std::string header(static_cast<size_t>(frame.header_length), '\0');
  const Transfer t = ReadFullAt(fd.get(), 0, header.data(), header.size());
  if (t.error != 0) {
    *error = path + ": cannot be read: " + std::strerror(t.error);
    return false;
  }
  const std::string fault = FrameFault(header, size, frame, fd.get());
  if (fault.empty()) {
    *records = GetU32(header.data() + dbf::kCountAt);
    return true;
  }
  *error = path + ": " + fault + "; " + kNotOfACompleteRun;
  return false;
}

bool CheckRunTables(std::string* error) {
  if (RunAtWork()) {
    *error = "a refyears run is at work in this folder; try again when it has ended";
    return false;
  }
  // The frames as the layouts of the run give them.
  const struct {
    const char* path;
    TableFrame frame;
  } tables[] = {
      {"ti.dbf", {642, 1110, true}},
      {"cr.dbf", {162, 272, false}},
      {"rpys.dbf", {98, 15, false}},
      {"median.dbf", {162, 31, false}},
  };
  uint32_t records[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!CheckFrame(tables[i].path, tables[i].frame, &records[i], error)) return false;
  }
  const bool series = records[2] > 0, median_holds_rows = records[3] > 0;
  // A run stopped at the year-range form has written its series but not yet
  // median's rows (they are still in its memory) nor rpys.ntx, which only
  // ranking the years of the range makes.
  struct stat index;
  if (series && !median_holds_rows && stat("rpys.ntx", &index) != 0) {
    *error = std::string(
                 "median.dbf holds no year of the series of rpys.dbf, and rpys.ntx is "
                 "missing: the run did not finish (stopped at the year-range form?); ") +
             kNotOfACompleteRun;
    return false;
  }
  // The latest file of the stretches before, and when it was written; the
  // first file of the run that is there.
  std::optional<std::pair<const char*, timespec>> latest, first;
  for (const auto& stretch : WriteOrder(median_holds_rows)) {
    std::optional<std::pair<const char*, timespec>> newest;
    for (const char* name : stretch) {
      struct stat info;
      if (stat(name, &info) != 0) continue;  // one the report does not read, removed
      if (latest && Before(info.st_mtim, latest->second)) {
        const auto [written, before] = Apart(info.st_mtim, latest->second);
        *error = std::string(name) + " is older than " + latest->first + " (written " + written +
                 " and " + before + "), which a run writes before it; " + kNotOfACompleteRun +
                 kCopiedWithoutTimes;
        return false;
      }
      if (!newest || Before(newest->second, info.st_mtim)) newest.emplace(name, info.st_mtim);
      if (!first || Before(info.st_mtim, first->second)) first.emplace(name, info.st_mtim);
    }
    if (newest) latest = newest;
  }
  // A run reads scopus.ris before and while it writes its first file, so an
  // export written later is not the one the tables come from: it replaced the
  // export after the run, or a run of it failed or was stopped before its
  // first write and left the earlier run's tables whole. A file's time is
  // that of its last write, so an export and a run within one clock tick
  // give equal times, never an export newer than the run. A link counts with
  // its own time too: pointed at another export, it is newer than the run.
  if (const auto written = ExportWritten(); first && written && Before(first->second, *written)) {
    const auto [exported, run] = Apart(*written, first->second);
    *error = std::string("scopus.ris is newer than ") + first->first + " (written " + exported +
             " and " + run + "), which a run makes from it: " + kOfAnEarlierExport +
             kCopiedWithoutTimes;
    return false;
  }
  return true;
}

}  // namespace refyears::report
