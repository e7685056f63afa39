#include "console/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace refyears {
namespace {

class StandardInput : public ByteSource {
 public:
  int Read(bool soon) override {
    if (soon && !Ready()) return -1;
    unsigned char b;
    for (;;) {
      ssize_t n = read(STDIN_FILENO, &b, 1);
      if (n == 1) return b;
      if (n < 0 && errno == EINTR) continue;
      return -1;  // the end of input, or a read that cannot succeed (a hang-up)
    }
  }

 private:
  static bool Ready() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    for (;;) {
      int r = poll(&p, 1, kEscapeDelayMs);
      if (r < 0 && errno == EINTR) continue;
      // An error or hang-up is left for the read to report.
      return r != 0;
    }
  }
};

}  // namespace

KeyStream& StandardInputKeys() {
  static StandardInput input;
  static KeyStream keys(input);
  return keys;
}

}  // namespace refyears
