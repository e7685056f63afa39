// The stand-in OpenAlex server (openalex_server.py) on 127.0.0.1, started on
// a free port for one test and stopped with it, and refyears-fetch run
// against it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace refyears::testing {

// The real OpenAlex works the server answers with.
std::string FreeCorpusWorks();
bool HaveFreeCorpus();
#define REFYEARS_REQUIRE_FREE_CORPUS() \
  if (!::refyears::testing::HaveFreeCorpus()) GTEST_SKIP() << "no " << FreeCorpusWorks()

// The fetches a test starts talk to 127.0.0.1 straight, never through a
// proxy of the environment (which would take the calls off the machine).
void BypassProxies();

struct ServerSettings {
  std::string faults;  // "2:429:1,3:500": actions by request number
  int works = 12;      // the first works of the corpus file
  int page_size = 5;   // citing works a page
  int missing_every = 0;
  bool empty_last_page = false;
  std::string dump_cited;  // a file for the records of the cited works it knows
};

class LoopbackServer {
 public:
  // Keeps its port file and request log in `dir`.
  LoopbackServer(const std::string& dir, const ServerSettings& settings);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The path and query of every request so far, in order.
  std::vector<std::string> Requests() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string log_;
};

// refyears-fetch openalex ARGS --base-url SERVER, with short waits, in `dir`.
std::vector<std::string> FetchArgs(const LoopbackServer& server,
                                   const std::vector<std::string>& args);
ProcessResult RunFetch(const std::string& dir, const std::vector<std::string>& args);

// Starts the same in the background, its standard error into `err_file`
// (thrown away when empty); the caller ends it.
pid_t StartFetch(const std::string& dir, const std::vector<std::string>& args,
                 const std::string& err_file = "");

}  // namespace refyears::testing
