// refyears: imports "scopus.ris" of the current working directory into dBASE
// tables and analyses the reference publication years. The command line is
// ignored.
#include <malloc.h>

#include "run/main_sequence.h"

int main(int argc, char** argv) {
  // The run's buffers (a megabyte each, a few dozen over the run) are kept on
  // the heap when freed and taken again by the next step, instead of being
  // mapped anew: each page the kernel hands out costs microseconds.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return refyears::RunProgram(argc, argv);
}
