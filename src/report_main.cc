// refyears-report: the spectrogram, the peaks and the works behind them, from
// the tables a refyears run left in the current folder.
#include <iostream>

#include "report/options.h"
#include "report/report.h"

int main(int argc, char** argv) {
  using namespace refyears::report;
  const ParseResult parsed = ParseOptions(argc, argv);
  switch (parsed.outcome) {
    case ParseOutcome::kHelp:
      std::cout << kUsage;
      return 0;
    case ParseOutcome::kVersion:
      std::cout << kVersion;
      return 0;
    case ParseOutcome::kUsageError:
      std::cerr << "refyears-report: " << parsed.error << "\n" << kUsage;
      return 2;
    case ParseOutcome::kRun:
      break;
  }
  return RunReport(parsed.options, std::cout, std::cerr);
}
