// The file of user decisions, CSV (RFC 4180) in UTF-8:
//
//   decision,text_a,text_b
//   join,"Marx, W., (2014) J. Assoc. Inf. Sci. Technol., 65, p. 751","Marx W, 2014, ..."
//   apart,"Smith, J., (2001) Nature, 410","Smith, J., (2001) Nature, 410, p. 5"
//
// The header row is optional; `decision` is "join" or "apart"; a text is
// written as work_members.csv shows it, in double quotes when it holds a
// comma, a quote (doubled) or a line break. Empty lines and lines that begin
// with "#" are skipped. A UTF-8 byte-order mark and CR LF line ends are read.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "match/work_matcher.h"

namespace refyears::match {
namespace {

std::string TrimTrailingBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// Reads CSV records one at a time; a record may span lines inside quotes.
class CsvReader {
 public:
  explicit CsvReader(std::istream& in) : in_(in) {
    if (in_.peek() == 0xEF) {
      char bom[3];
      in_.read(bom, 3);
      if (!(static_cast<unsigned char>(bom[1]) == 0xBB &&
            static_cast<unsigned char>(bom[2]) == 0xBF)) {
        in_.clear();
        in_.seekg(0);
      }
    }
  }

  // False at the end of the input; on a malformed record, false with `*error` set.
  bool Next(std::vector<std::string>* fields, long* first_line, std::string* error) {
    fields->clear();
    int c = in_.get();
    while (c == '#') {  // a comment line, whatever it holds
      while (c != '\n' && c != EOF) c = in_.get();
      if (c == '\n') ++line_;
      c = in_.get();
    }
    if (c == EOF) return false;
    *first_line = line_;
    std::string field;
    bool quoted = false, was_quoted = false;
    for (;; c = in_.get()) {
      if (quoted) {
        if (c == EOF) {
          *error = "a quoted text opened on this line is never closed";
          return false;
        }
        if (c == '"') {
          if (in_.peek() == '"') {
            in_.get();
            field.push_back('"');
          } else {
            quoted = false;
          }
        } else {
          if (c == '\n') ++line_;
          field.push_back(static_cast<char>(c));
        }
        continue;
      }
      if (c == ',' || c == '\n' || c == EOF || (c == '\r' && in_.peek() == '\n')) {
        fields->push_back(std::move(field));
        field.clear();
        was_quoted = false;
        if (c == ',') continue;
        if (c == '\r') in_.get();
        if (c != EOF) ++line_;
        return true;
      }
      if (c == '"') {
        if (!field.empty() || was_quoted) {
          *error = was_quoted ? "a quoted text must be followed by a comma or the line end"
                              : "a quote inside a text that does not begin with one";
          return false;
        }
        quoted = was_quoted = true;
        continue;
      }
      if (was_quoted) {
        *error = "a quoted text must be followed by a comma or the line end";
        return false;
      }
      field.push_back(static_cast<char>(c));
    }
  }

  bool failed() const { return in_.bad(); }

 private:
  std::istream& in_;
  long line_ = 1;
};

}  // namespace

void Decisions::Join(std::string a, std::string b, long line) {
  joins_.emplace_back(std::move(a), std::move(b));
  join_lines_.push_back(line);
}

void Decisions::KeepApart(std::string a, std::string b, long line) {
  aparts_.emplace_back(std::move(a), std::move(b));
  apart_lines_.push_back(line);
}

bool LoadDecisions(const std::string& path, Decisions* decisions, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be opened: " + std::strerror(errno);
    return false;
  }
  CsvReader reader(in);
  std::vector<std::string> fields;
  long line = 0;
  bool first = true;
  std::string cause;
  while (reader.Next(&fields, &line, &cause)) {
    if (fields.size() == 1 && (fields[0].empty() || fields[0] == "\r")) continue;
    bool header = first && fields.size() == 3 && Lower(fields[0]) == "decision";
    first = false;
    if (header) continue;
    auto fail = [&](const std::string& why) {
      *error = path + ":" + std::to_string(line) + ": " + why;
      return false;
    };
    if (fields.size() != 3) {
      return fail("expected 3 fields (decision,text_a,text_b), found " +
                  std::to_string(fields.size()));
    }
    std::string decision = Lower(fields[0]);
    std::string a = TrimTrailingBlanks(std::move(fields[1]));
    std::string b = TrimTrailingBlanks(std::move(fields[2]));
    if (a.empty() || b.empty()) return fail("a reference text is empty");
    if (decision == "join") {
      decisions->Join(std::move(a), std::move(b), line);
    } else if (decision == "apart") {
      decisions->KeepApart(std::move(a), std::move(b), line);
    } else {
      return fail("unknown decision \"" + fields[0] + "\" (expected join or apart)");
    }
  }
  if (!cause.empty()) {
    *error = path + ":" + std::to_string(line) + ": " + cause;
    return false;
  }
  if (reader.failed()) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace refyears::match
