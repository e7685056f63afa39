// Standard input from a pipe holding a fixed text, standard output into a
// temporary file, for the lifetime of the object: the console then works on
// plain lines, as in a scripted run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace refyears::testing {

class RedirectedStdio {
 public:
  explicit RedirectedStdio(const std::string& input) {
    std::fflush(stdout);
    saved_in_ = dup(STDIN_FILENO);
    saved_out_ = dup(STDOUT_FILENO);
    int p[2];
    if (pipe(p) != 0) throw std::runtime_error("pipe failed");
    if (write(p[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
      throw std::runtime_error("the input does not fit the pipe");
    }
    close(p[1]);
    dup2(p[0], STDIN_FILENO);
    close(p[0]);
    out_ = std::tmpfile();
    dup2(fileno(out_), STDOUT_FILENO);
  }

  ~RedirectedStdio() {
    std::fflush(stdout);
    dup2(saved_in_, STDIN_FILENO);
    dup2(saved_out_, STDOUT_FILENO);
    close(saved_in_);
    close(saved_out_);
    std::fclose(out_);
  }

  RedirectedStdio(const RedirectedStdio&) = delete;
  RedirectedStdio& operator=(const RedirectedStdio&) = delete;

  // Everything written to standard output so far.
  std::string Output() {
    std::fflush(stdout);
    std::string text;
    char buffer[4096];
    off_t end = lseek(fileno(out_), 0, SEEK_END);
    for (off_t at = 0; at < end;) {
      ssize_t n = pread(fileno(out_), buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      at += n;
    }
    return text;
  }

  // What is left unread on standard input.
  std::string Unread() {
    std::string text;
    char c;
    while (read(STDIN_FILENO, &c, 1) == 1) text.push_back(c);
    return text;
  }

 private:
  int saved_in_ = -1;
  int saved_out_ = -1;
  std::FILE* out_ = nullptr;
};

}  // namespace refyears::testing
