// refyears: imports "scopus.ris" of the current working directory into dBASE
// tables and analyses the reference publication years. The command line is
// ignored.
#include "run/main_sequence.h"

int main(int argc, char** argv) { return refyears::RunProgram(argc, argv); }
