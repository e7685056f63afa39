/*
 * Keeps a log of raised errors and takes the answer to each from a replaceable rule. The handler
 * reads the rule afresh at each error, so a new one takes effect from the next.
 */
#include "support/error_recorder.h"

#include <memory>
#include <utility>

namespace refyears::testing {

ErrorRecorder::ErrorRecorder(Choice answer) : ErrorRecorder(Rule()) { Answer(answer); }

ErrorRecorder::ErrorRecorder(Rule rule) : rule_(std::move(rule)) {
  previous_ = SetErrorHandler([this](const Error& error) {
    errors.push_back(error);
    return rule_ ? rule_(error) : Choice::kQuit;
  });
}

ErrorRecorder::~ErrorRecorder() { SetErrorHandler(std::move(previous_)); }

void ErrorRecorder::Answer(Choice answer) {
  rule_ = [answer](const Error&) { return answer; };
}

void ErrorRecorder::AnswerInTurn(std::vector<Choice> answers) {
  // Shared, because the lambda's call operator is const and copies of the rule must advance one
  // position.
  auto next = std::make_shared<size_t>(0);
  rule_ = [answers = std::move(answers), next](const Error&) {
    return *next < answers.size() ? answers[(*next)++] : Choice::kQuit;
  };
}

}  // namespace refyears::testing
