// refyears-fetch: fetches citing works and the works they cite from OpenAlex
// into JSON Lines files that refyears-convert reads.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "fetch/fetcher.h"
#include "fetch/http_client.h"
#include "fetch/options.h"

namespace {

// Ctrl-C or a kill: what is on the disk is whole (the state counts only
// synced calls), so the fetch just says how to go on, then ends as the signal
// would have ended it.
void OnStop(int signal_number) {
  static const char kMessage[] =
      "\r\033[K\nrefyears-fetch: stopped; run the same command again to go on where it stopped\n";
  static const char kPlain[] =
      "\nrefyears-fetch: stopped; run the same command again to go on where it stopped\n";
  if (isatty(STDERR_FILENO) == 1) {
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  } else {
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kPlain, sizeof kPlain - 1);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace refyears::fetch;
  Options options;
  std::string message;
  switch (ParseOptions(argc, argv, std::getenv("OPENALEX_MAILTO"), options, message)) {
    case ParseOutcome::kHelp:
      std::cout << kUsage;
      return 0;
    case ParseOutcome::kVersion:
      std::cout << kVersion;
      return 0;
    case ParseOutcome::kUsageError:
      std::cerr << "refyears-fetch: " << message << "\n"
                << "Try 'refyears-fetch --help' for more information.\n";
      return 2;
    case ParseOutcome::kRun:
      break;
  }
  InitialiseHttp();
  // A signal ignored on purpose (nohup, a background job) stays ignored.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    if (signal(signal_number, OnStop) == SIG_IGN) signal(signal_number, SIG_IGN);
  }
  const char* key = std::getenv("OPENALEX_API_KEY");
  return Fetch(options, key != nullptr ? key : "", isatty(STDERR_FILENO) == 1, std::cerr);
}
