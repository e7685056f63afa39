// The line sink the run hands the abstract export: the console's alternate
// output with its alternate file, console output off.
#pragma once

#include <string>
#include <string_view>

#include "base/line_sink.h"

namespace refyears {

class AlternateLines : public LineSink {
 public:
  // Console output off, then the alternate file `file` (created or emptied)
  // with alternate output on.
  void Open(const std::string& file, CallSite where) override;
  // The line, led by CR LF, through the line output.
  void Write(std::string_view line, CallSite where) override;
  // Alternate output off; closing the file writes its 0x1A.
  void Close(CallSite where) override;
};

}  // namespace refyears
