// What the benchmarks of the three programs share: the time since a moment,
// the median of repeated timings, leaving with a message, and running a
// program in a folder with its time and peak memory.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Prints "<benchmark>: <what>" and ends the benchmark with status 2.
[[noreturn]] inline void Die(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(2);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// How a program is run: `argv[0]` is its path; in `dir` when not empty;
// `input` on its standard input when given (else it inherits the
// benchmark's); its standard output captured or sent to /dev/null, its
// standard error kept or sent to /dev/null.
struct Launch {
  std::vector<std::string> argv{};
  std::filesystem::path dir{};
  const std::string* input = nullptr;
  bool capture = false;  // else the output goes to /dev/null when `quiet_out`
  bool quiet_out = false;
  bool quiet_err = false;
};

struct Ran {
  double seconds = 0;  // from the fork until the program ended
  long peak_kib = 0;   // its maximum resident size (with the programs it waited for)
  int status = 0;      // as waitpid(2) tells it
  std::string out;     // its standard output, when captured
  bool ok() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs the program and waits for it; a failure to start it ends the benchmark.
inline Ran Run(const Launch& launch) {
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  if (launch.input != nullptr && pipe(in) != 0) Die("pipe failed");
  if (launch.capture && pipe(out) != 0) Die("pipe failed");
  std::vector<char*> args;
  for (const std::string& a : launch.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    if (launch.input != nullptr) {
      dup2(in[0], 0);
      close(in[0]);
      close(in[1]);
    }
    if (launch.capture) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
    }
    const int null = (launch.quiet_out && !launch.capture) || launch.quiet_err
                         ? open("/dev/null", O_WRONLY)
                         : -1;
    if (launch.quiet_out && !launch.capture) dup2(null, 1);
    if (launch.quiet_err) dup2(null, 2);
    if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  if (launch.input != nullptr) {
    close(in[0]);
    const std::string& text = *launch.input;
    if (write(in[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      Die("cannot write to the program's input");
    }
    close(in[1]);
  }
  Ran ran;
  if (launch.capture) {
    close(out[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
      ran.out.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
  }
  rusage usage{};
  if (wait4(pid, &ran.status, 0, &usage) != pid) Die("wait failed");
  ran.seconds = Seconds(start);
  ran.peak_kib = usage.ru_maxrss;
  return ran;
}

}  // namespace bench
