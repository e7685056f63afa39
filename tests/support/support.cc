/*
 * Gives the tests scratch folders, whole-file reads and writes, and child processes with captured
 * output. Run does the process work with pipes and a poll loop; RunRefyears and Shell only build
 * its argument list. The sanitizer options are put into this process's environment during static
 * initialization, and children inherit them from there. A ScratchDir changes the working directory
 * of the whole process, so relative paths resolve inside it until it is destroyed.
 */
#include "support/support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace refyears::testing {
namespace {

// Every child inherits these: a sanitizer report ends it with
// kSanitizerExitCode instead of the default 1. The undefined-behaviour
// runtime's option governs the address errors too, the address runtime's the
// leaks, so both are set. A value the developer gave is kept.
void SetSanitizerExitCodes() {
  const std::string exitcode = "exitcode=" + std::to_string(kSanitizerExitCode);
  for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* given = std::getenv(variable);
    std::string options = given ? given : "";
    if (options.find("exitcode=") != std::string::npos) continue;
    // Options are joined by a colon: "detect_leaks=0" becomes "detect_leaks=0:exitcode=86".
    options += (options.empty() ? "" : ":") + exitcode;
    setenv(variable, options.c_str(), 1);
  }
}

[[maybe_unused]] const bool kSanitizerExitCodesSet = (SetSanitizerExitCodes(), true);

}  // namespace

std::string TemporaryRoot() {
  const char* root = std::getenv("TMPDIR");
  return root != nullptr && root[0] != '\0' ? root : "/tmp";
}

ScratchDir::ScratchDir() {
  std::string pattern = TemporaryRoot() + "/refyears-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch folder in " + TemporaryRoot());
  }
  path_ = pattern;
  // Must be read before the change of directory below, or the destructor would have nowhere to
  // return to.
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Leaves the folder before it is removed.
  std::filesystem::current_path(previous_, ignored);
  // Folders made read-only by a test must become writable again to be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  // A link is never followed: a test's link to a device must not change it.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    if (entry.is_symlink(ignored)) continue;
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  // stat follows links, so a link whose target is gone counts as missing.
  return stat(path.c_str(), &st) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

ProcessResult Run(const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& input) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The originals must go once they are duplicated. If the child kept its own copy of
    // in_pipe[1], its standard input would never reach the end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    // 126 and 127 follow the shell's convention for a command that cannot be run or found. _exit
    // leaves the parent's copied stdio buffers unflushed, so nothing is printed twice.
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent gives up the child's ends. While it held a write end of the output pipes, the reads
  // below would never see the end of the stream.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // A child that exits without reading its input then makes write fail, where the signal would end
  // the test program. The setting stays for the rest of the process.
  signal(SIGPIPE, SIG_IGN);

  ProcessResult result;
  size_t written = 0;
  // With no input the pipe is closed at once, so the child reads end-of-file instead of waiting.
  if (input.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  } else {
    // A blocking write of a large input could wait on a child that is itself waiting for its
    // output to be read, and neither would go on.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  char buffer[65536];
  // Ends when both streams are closed, not when the child exits: a background process that
  // inherited them keeps this loop waiting.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    // Only open descriptors are put into fds, so their positions vary; -1 marks one that is not
    // polled in this round.
    int out_index = -1, err_index = -1, in_index = -1;
    if (out_open) {
      fds[n] = {out_pipe[0], POLLIN, 0};
      out_index = n++;
    }
    if (err_open) {
      fds[n] = {err_pipe[0], POLLIN, 0};
      err_index = n++;
    }
    if (in_pipe[1] >= 0) {
      fds[n] = {in_pipe[1], POLLOUT, 0};
      in_index = n++;
    }
    if (poll(fds, n, -1) < 0) continue;
    if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(in_pipe[1], input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      if (w < 0 || written == input.size()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
    // A hang-up is read as well, since output may still be in the pipe. Only a read that returns
    // no bytes closes the stream.
    if (out_index >= 0 && (fds[out_index].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t r = read(out_pipe[0], buffer, sizeof buffer);
      if (r > 0)
        result.out.append(buffer, static_cast<size_t>(r));
      else
        out_open = false;
    }
    if (err_index >= 0 && (fds[err_index].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t r = read(err_pipe[0], buffer, sizeof buffer);
      if (r > 0)
        result.err.append(buffer, static_cast<size_t>(r));
      else
        err_open = false;
    }
  }
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  // Waiting comes after the streams are drained: a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  // A normal exit gives its own code, a signal 128 plus its number, so SIGKILL (9) gives 137.
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.exit_code = 128 + WTERMSIG(status);
  return result;
}

ProcessResult RunRefyears(const std::string& dir, const std::string& input,
                          const std::vector<std::string>& args) {
  std::vector<std::string> argv{Binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, dir, input);
}

ProcessResult Shell(const std::string& command, const std::string& dir) {
  return Run({"/bin/sh", "-c", command}, dir);
}

std::string SourceDir() { return REFYEARS_SOURCE_DIR; }
std::string CorpusDir() { return REFYEARS_CORPUS_DIR; }

bool HaveCorpus() { return std::filesystem::is_directory(CorpusDir()); }

std::string NoCorpusMessage() {
  return "no corpus of real exports at " + CorpusDir() +
         ": the tests that run it are skipped (configure with -DREFYEARS_CORPUS_DIR=FOLDER "
         "to name another folder)";
}
std::string Binary() { return REFYEARS_BINARY; }

std::string Printable(const std::string& bytes) {
  std::string out;
  char hex[8];
  // Unsigned, so that a byte such as 0xE9 prints as \xE9 and not as a sign-extended number. The
  // backslash is escaped too, which keeps it apart from the escapes themselves.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace refyears::testing
