// refyears-fetch: fetches citing works and the works they cite from OpenAlex
// into JSON Lines files that refyears-convert reads.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "fetch/fetcher.h"
#include "fetch/http_client.h"
#include "fetch/options.h"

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
  const char* key = std::getenv("OPENALEX_API_KEY");
  return Fetch(options, key != nullptr ? key : "", isatty(STDERR_FILENO) == 1, std::cerr);
}
