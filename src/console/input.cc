#include "console/input.h"

#include <unistd.h>

#include "base/file.h"

namespace refyears {
namespace {

class StandardInput : public ByteSource {
 public:
  int Read(bool soon) override {
    if (soon && !Ready()) return -1;
    char b;
    if (ReadSome(STDIN_FILENO, &b, 1).done == 1) return static_cast<unsigned char>(b);
    return -1;  // the end of input, or a read that cannot succeed (a hang-up)
  }

 private:
  // An error or hang-up counts as ready: it is left for the read to report.
  static bool Ready() { return WaitReadable(STDIN_FILENO, kEscapeDelayMs); }
};

}  // namespace

KeyStream& StandardInputKeys() {
  static StandardInput input;
  static KeyStream keys(input);
  return keys;
}

}  // namespace refyears
