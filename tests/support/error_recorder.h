// The error handler of the tests: it records every error raised while it
// lives and answers each by a rule, and puts the handler it replaced back when
// it goes.
#pragma once

#include <functional>
#include <vector>

#include "base/error.h"

namespace refyears::testing {

class ErrorRecorder {
 public:
  using Rule = std::function<Choice(const Error&)>;

  // Answers every error with `answer` (Quit unless told otherwise).
  explicit ErrorRecorder(Choice answer = Choice::kQuit);
  // Answers by `rule`, which may also mend the cause before it answers Retry.
  explicit ErrorRecorder(Rule rule);
  ~ErrorRecorder();
  ErrorRecorder(const ErrorRecorder&) = delete;
  ErrorRecorder& operator=(const ErrorRecorder&) = delete;

  // A new rule for the errors to come.
  void Answer(Rule rule) { rule_ = std::move(rule); }
  void Answer(Choice answer);
  // The next of `answers` for each error to come; Quit after them.
  void AnswerInTurn(std::vector<Choice> answers);

  std::vector<Error> errors;  // in the order raised

 private:
  Rule rule_;
  ErrorHandler previous_;
};

}  // namespace refyears::testing
