/*
 * Runs the server script as a child process for as long as a LoopbackServer lives, and builds and
 * starts the fetch commands that talk to it. The constructor clears the proxy settings, spawns the
 * script and waits for the port number in a file the script is told to write; Url() and so
 * FetchArgs depend on that port. Requests are read back from the log file, so server and test
 * share nothing but files and the process id.
 */
#include "fetch/loopback_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace refyears::testing {

std::string FreeCorpusWorks() { return REFYEARS_FREE_CORPUS "/openalex_api_works_2026.json"; }
bool HaveFreeCorpus() { return FileExists(FreeCorpusWorks()); }

namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir,
            const std::string& err_file = "") {
  // The parent returns at once, so a failed chdir or execvp shows only later, as exit status 127
  // of the child.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.c_str()) != 0) _exit(127);
  signal(SIGINT, SIG_DFL);  // a test sends it, even from a shell's background job
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(err_file.empty() ? null : open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // _exit, not exit: the child holds a copy of the test's buffers and exit handlers, which must
  // not run twice.
  _exit(127);
}

}  // namespace

// Changes this process's own environment, so it must come before the fork whose child is to
// inherit it.
void BypassProxies() {
  for (const char* proxy :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    unsetenv(proxy);
  }
  setenv("no_proxy", "*", 1);
  setenv("NO_PROXY", "*", 1);
}

LoopbackServer::LoopbackServer(const std::string& dir, const ServerSettings& settings) {
  BypassProxies();
  // Numbers the files, so that a second server in the same folder does not read the first one's
  // port.
  static int serial = 0;
  const std::string name = dir + "/server" + std::to_string(++serial);
  log_ = name + ".log";
  std::vector<std::string> argv{"python3",         REFYEARS_FETCH_SERVER,
                                "--corpus",        FreeCorpusWorks(),
                                "--port-file",     name + ".port",
                                "--log",           log_,
                                "--faults",        settings.faults,
                                "--works",         std::to_string(settings.works),
                                "--page-size",     std::to_string(settings.page_size),
                                "--missing-every", std::to_string(settings.missing_every)};
  if (settings.empty_last_page) argv.push_back("--empty-last-page");
  if (!settings.dump_cited.empty()) argv.insert(argv.end(), {"--dump-cited", settings.dump_cited});
  pid_ = Spawn(argv, dir);
  // Up to 1000 tries 10 ms apart, about ten seconds; a missing or still empty file leaves the port
  // at 0.
  for (int waited = 0; waited < 1000 && port_ == 0; ++waited) {
    std::ifstream port(name + ".port");
    if (!(port >> port_)) {
      port_ = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (port_ == 0) throw std::runtime_error("the stand-in OpenAlex server did not start");
}

LoopbackServer::~LoopbackServer() {
  kill(pid_, SIGKILL);
  // Reaps the killed child, so that no zombie stays behind.
  waitpid(pid_, nullptr, 0);
}

// Drops each line up to its first space; a line without one is kept whole, as npos + 1 is 0.
std::vector<std::string> LoopbackServer::Requests() const {
  std::vector<std::string> requests;
  std::ifstream in(log_);
  std::string line;
  while (std::getline(in, line)) requests.push_back(line.substr(line.find(' ') + 1));
  return requests;
}

std::vector<std::string> FetchArgs(const LoopbackServer& server,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> argv{REFYEARS_FETCH_BINARY, "openalex", "--base-url", server.Url(),
                                "--retry-wait-scale",  "0.01",     "--timeout",  "0.5"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Puts the program in front itself, whereas StartFetch needs it as the first of `args`, as
// FetchArgs returns it.
ProcessResult RunFetch(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{REFYEARS_FETCH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, dir);
}

pid_t StartFetch(const std::string& dir, const std::vector<std::string>& args,
                 const std::string& err_file) {
  return Spawn(args, dir, err_file);
}

}  // namespace refyears::testing
