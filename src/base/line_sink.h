// A receiver of text lines written to a named file, for a module that writes
// lines without knowing how the run gets them onto the disk (the abstract
// export hands its lines to the run's line output through one).
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace refyears {

// Each call notes its call site (`where`) for the call trace of a failure.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // Creates or empties `file`; the lines that follow go to it.
  virtual void Open(const std::string& file, CallSite where = CallSite::Here()) = 0;
  virtual void Write(std::string_view line, CallSite where = CallSite::Here()) = 0;
  // Ends the file; writes that fail on the way are the sink's to report.
  virtual void Close(CallSite where = CallSite::Here()) = 0;
};

}  // namespace refyears
