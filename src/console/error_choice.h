// The answer to the error box, key by key, apart from its drawing: the
// choices the error permits, the one selected, and the choice once made.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/error.h"
#include "console/keys.h"

namespace refyears {

struct ErrorOption {
  Choice choice;
  const char* name;  // "Quit", "Retry", "Default"
};

class ErrorChoice {
 public:
  explicit ErrorChoice(const Error& error);

  const std::vector<ErrorOption>& options() const { return options_; }
  size_t selected() const { return selected_; }
  bool chosen() const { return chosen_; }
  Choice choice() const { return choice_; }

  // A key of the box on the screen: Left, Up and Shift+Tab select the option
  // before (round), Right, Down and Tab the one after, Enter chooses the
  // selected one, a choice's first letter (either case) chooses it, and the end
  // of input chooses Quit. True once a choice is made.
  bool OnScreen(KeyPress key);
  // A key of the plain lines: only a choice's first letter, or the end of
  // input (Quit), chooses. True once a choice is made.
  bool OnPlainLines(KeyPress key);

  // The message lines: the message, and "(DOS Error n)" for an OS error.
  const std::vector<std::string>& message() const { return message_; }
  // "Quit, Retry, Default?"
  std::string ChoicesLine() const;

 private:
  bool ByLetter(unsigned char ch);
  bool Choose(Choice choice);

  std::vector<ErrorOption> options_;
  std::vector<std::string> message_;
  size_t selected_ = 0;
  bool chosen_ = false;
  Choice choice_ = Choice::kQuit;
};

}  // namespace refyears
