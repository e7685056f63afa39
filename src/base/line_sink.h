// A receiver of text lines written to a named file, for a module that writes
// lines without knowing how the run gets them onto the disk (the abstract
// export hands its lines to the run's line output through one).
#pragma once

#include <string>
#include <string_view>

namespace refyears {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Creates or empties `file`; the lines that follow go to it.
  virtual void Open(const std::string& file) = 0;
  virtual void Write(std::string_view line) = 0;
  // Ends the file; writes that fail on the way are the sink's to report.
  virtual void Close() = 0;
};

}  // namespace refyears
