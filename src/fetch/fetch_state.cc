/*
 * Saves and loads the progress of a fetch as lines of a key, a blank and a value. WriteState and
 * ReadState mirror each other: each key written is read back, and the text values go out through
 * UrlEncode and come in through PercentDecode. A state is accepted only whole; one missing or
 * malformed value makes ReadState refuse it, so that a fetch does not go on from partial counts.
 */
#include "fetch/fetch_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "base/file.h"
#include "fetch/api_urls.h"

namespace refyears::fetch {

namespace {

constexpr char kHeader[] = "refyears-fetch state 1";

// ReadState compares the phase line with these same words, so the two must change together.
const char* PhaseName(FetchState::Phase phase) {
  switch (phase) {
    case FetchState::Phase::kCiting:
      return "citing";
    case FetchState::Phase::kCited:
      return "cited";
    case FetchState::Phase::kDone:
      return "done";
  }
  return "";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes UrlEncode: in "a%0Ab" the escape gives 0 * 16 + 10, a line end. A '%' without two hex
// digits behind it fails, which is how a value cut within an escape is noticed.
bool PercentDecode(const std::string& text, std::string& decoded) {
  decoded.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) {
      return false;
    }
    decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    i += 2;
  }
  return true;
}

template <typename Number>
bool ReadNumber(const std::map<std::string, std::string>& values, const char* key, Number& number) {
  auto found = values.find(key);
  if (found == values.end()) return false;
  std::istringstream in(found->second);
  in >> number;
  // The number must fill the whole value: "12" ends with the text and passes, while "12x" or "12 "
  // leaves characters unread and fails, as does a value too large for the type.
  return !in.fail() && in.eof();
}

}  // namespace

bool ReadState(const std::string& path, FetchState& state, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    error = path + ": not a state of refyears-fetch";
    return false;
  }
  std::map<std::string, std::string> values;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    // A repeated key keeps its last value, and a key not asked for below is ignored.
    values[line.substr(0, space)] = line.substr(space + 1);
  }
  // From here state is overwritten even if the read then fails, so a caller must not use it after
  // false.
  state = FetchState();
  const std::string phase = values.count("phase") ? values["phase"] : "";
  // A missing query or cursor makes an empty entry here, which the empty checks refuse.
  bool whole = PercentDecode(values["query"], state.query) &&
               PercentDecode(values["cursor"], state.cursor) && !state.query.empty() &&
               !state.cursor.empty();
  if (phase == "citing") {
    state.phase = FetchState::Phase::kCiting;
  } else if (phase == "cited") {
    state.phase = FetchState::Phase::kCited;
  } else if (phase == "done") {
    state.phase = FetchState::Phase::kDone;
  } else {
    whole = false;
  }
  whole = whole && ReadNumber(values, "citing_calls", state.citing_calls) &&
          ReadNumber(values, "citing_count", state.citing_count) &&
          ReadNumber(values, "per_page", state.per_page) &&
          ReadNumber(values, "works", state.works) &&
          ReadNumber(values, "works_bytes", state.works_bytes) &&
          ReadNumber(values, "citing_missing", state.citing_missing) &&
          ReadNumber(values, "cited_ids", state.cited_ids) &&
          ReadNumber(values, "cited_calls", state.cited_calls) &&
          ReadNumber(values, "cited", state.cited) &&
          ReadNumber(values, "cited_bytes", state.cited_bytes) &&
          ReadNumber(values, "cited_missing", state.cited_missing);
  if (!whole) {
    error = path + ": the state of the fetch is damaged";
    return false;
  }
  return true;
}

bool WriteState(const std::string& path, const FetchState& state, std::string& error) {
  std::ostringstream out;
  out << kHeader << "\nquery " << UrlEncode(state.query) << "\nphase " << PhaseName(state.phase)
      << "\ncursor " << UrlEncode(state.cursor) << "\nciting_calls " << state.citing_calls
      << "\nciting_count " << state.citing_count << "\nper_page " << state.per_page << "\nworks "
      << state.works << "\nworks_bytes " << state.works_bytes << "\nciting_missing "
      << state.citing_missing << "\ncited_ids " << state.cited_ids << "\ncited_calls "
      << state.cited_calls << "\ncited " << state.cited << "\ncited_bytes " << state.cited_bytes
      << "\ncited_missing " << state.cited_missing << "\n";
  const std::string bytes = out.str();
  const std::string temporary = path + ".tmp";
  FileDescriptor file = OpenFile(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int failure = file.is_open() ? 0 : errno;
  if (failure == 0) failure = WriteFull(file.get(), bytes.data(), bytes.size()).error;
  // Synced and closed before the rename, so that the name does not pass to a file whose write
  // failed. Each step runs only while failure is 0, so the first error is the one reported, and
  // until the rename the old state stays in place.
  if (failure == 0 && fsync(file.get()) != 0) failure = errno;
  if (failure == 0) failure = file.Close();
  if (failure == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    error = temporary + ": cannot be written (" + std::strerror(failure) + ")";
    return false;
  }
  return true;
}

}  // namespace refyears::fetch
