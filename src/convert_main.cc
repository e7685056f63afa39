// refyears-convert: turns Scopus CSV, Scopus RIS and Web of Science exports
// into the classic Scopus RIS file that refyears reads.
#include <iostream>

#include "convert/converter.h"
#include "convert/file_io.h"
#include "convert/options.h"

int main(int argc, char** argv) {
  using namespace refyears::convert;
  Options options;
  std::string message;
  switch (ParseOptions(argc, argv, options, message)) {
    case ParseOutcome::kHelp:
      std::cout << kUsage;
      return 0;
    case ParseOutcome::kVersion:
      std::cout << kVersion;
      return 0;
    case ParseOutcome::kUsageError:
      std::cerr << "refyears-convert: " << message << "\n"
                << "Try 'refyears-convert --help' for more information.\n";
      return 2;
    case ParseOutcome::kRun:
      break;
  }
  RemoveTemporariesOnSignals();
  return Convert(options, std::cerr);
}
