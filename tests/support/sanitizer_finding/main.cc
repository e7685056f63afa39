// One sanitizer finding, chosen by the argument: "heap" writes past a heap
// block, "undefined" overflows a signed number, "leak" loses a block. Built
// with the sanitizers only.
#include <climits>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  volatile int past = argc + 3;  // kept from the optimiser
  if (std::strcmp(argv[1], "heap") == 0) {
    char* block = static_cast<char*>(std::malloc(4));
    block[past] = 1;
    std::free(block);
  } else if (std::strcmp(argv[1], "undefined") == 0) {
    volatile int big = INT_MAX - 2 + past;
    return big > 0 ? 0 : 3;
  } else if (std::strcmp(argv[1], "leak") == 0) {
    static char* volatile lost;
    lost = static_cast<char*>(std::malloc(64));
    lost[0] = 1;
    lost = nullptr;
  }
  return 0;
}
