/*
 * Turns the outcome of one try into a verdict. Judge looks at the status first, builds the cause
 * from the status and the body's message, and lets a wait named by the server go before the
 * doubling one. Nothing here sleeps or keeps state between tries; the caller counts them.
 */
#include "fetch/retry.h"

#include <curl/curl.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>

namespace refyears::fetch {

double RetryAfterSeconds(std::string_view header, std::time_t now) {
  if (header.empty()) return -1;
  if (std::all_of(header.begin(), header.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Ten digits or more become one very long wait, so stod never meets a number out of its range,
    // which would throw.
    if (header.size() > 9) return 1e9;
    return std::stod(std::string(header));
  }
  const std::time_t when = curl_getdate(std::string(header).c_str(), nullptr);
  if (when == -1) return -1;
  // A date already past gives 0, not -1: Judge then tries again at once instead of taking the
  // header as absent.
  return when > now ? static_cast<double>(when - now) : 0;
}

double Backoff(int try_number) {
  // Try 1 gives 1 s, try 4 gives 8 s; try 7 and later give 64, cut to 60.
  return std::min(60.0, std::ldexp(1.0, std::clamp(try_number, 1, 7) - 1));
}

std::string ErrorMessage(std::string_view body) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (!parser.parse(body.data(), body.size()).get(root) && root.is_object()) {
    for (const char* key : {"message", "error"}) {
      std::string_view text;
      // The text points into the parser's memory, so it is copied before the parser goes.
      if (!root[key].get_string().get(text) && !text.empty()) return std::string(text);
    }
  }
  std::string start(body.substr(0, 200));
  for (char& c : start) {
    // Line breaks and escape bytes become blanks, so the message stays on one line.
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  return start;
}

Verdict Judge(const HttpAnswer& answer, bool readable, int try_number,
              const RetrySettings& settings, std::time_t now) {
  Verdict verdict;
  const bool last = try_number >= settings.tries;
  // The last try turns any wait into a stop, with the number of tries added to the cause.
  auto wait_or_stop = [&](double seconds, std::string cause) {
    verdict.cause = std::move(cause);
    if (last) {
      verdict.kind = Verdict::kStop;
      verdict.cause += " (" + std::to_string(settings.tries) + " tries)";
    } else {
      verdict.kind = Verdict::kWait;
      verdict.wait_seconds = seconds * settings.wait_scale;
    }
    return verdict;
  };
  if (answer.status == 0) return wait_or_stop(Backoff(try_number), answer.failure);
  if (answer.status == 200) {
    if (readable) return verdict;
    return wait_or_stop(Backoff(try_number), "an answer that is no whole page of works");
  }
  std::string cause = "HTTP " + std::to_string(answer.status);
  const std::string message = ErrorMessage(answer.body);
  if (!message.empty()) cause += ": " + message;
  if (answer.status == 429 || answer.status == 403) {
    const double asked = RetryAfterSeconds(answer.retry_after, now);
    // Compared before wait_scale is applied, and on any try: a wait of 601 s against a limit of
    // 600 stops at once.
    if (asked > settings.max_wait_seconds) {
      verdict.kind = Verdict::kStop;
      verdict.cause = cause + " (OpenAlex asks to wait " + std::to_string(std::llround(asked)) +
                      " s, longer than --max-wait; the day's budget may be spent)";
      return verdict;
    }
    if (asked >= 0) return wait_or_stop(asked, cause);
    // A refusal without a time to come back (a key that is not valid) is not
    // tried again; too many calls too fast are.
    if (answer.status == 429) return wait_or_stop(Backoff(try_number), cause);
    verdict.kind = Verdict::kStop;
    verdict.cause = cause;
    return verdict;
  }
  // Any other status, such as 404, stops at the first try.
  if (answer.status >= 500) return wait_or_stop(Backoff(try_number), cause);
  verdict.kind = Verdict::kStop;
  verdict.cause = cause;
  return verdict;
}

}  // namespace refyears::fetch
