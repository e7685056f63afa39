// What the fetch does after one try of a call: keep the answer, wait and try
// again, or stop. The API answers 429 when calls come too fast and 403 or
// 429 when the day's budget of the key is spent, with a Retry-After; 5xx,
// timeouts and cut connections pass, so they are tried again after a wait
// that doubles each time.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "fetch/http_client.h"

namespace refyears::fetch {

struct RetrySettings {
  int tries = 6;                  // of one call
  double max_wait_seconds = 600;  // a longer Retry-After stops the fetch
  double wait_scale = 1;          // every wait multiplied by this
};

struct Verdict {
  enum Kind { kAccept, kWait, kStop } kind = kAccept;
  double wait_seconds = 0;  // for kWait, scaled
  std::string cause;        // for kWait and kStop: what the answer was
};

// `try_number` counts from 1; `readable` says whether a 200 answer's body was
// a whole page. `now` is for a Retry-After given as a date.
Verdict Judge(const HttpAnswer& answer, bool readable, int try_number,
              const RetrySettings& settings, std::time_t now);

// The seconds a Retry-After asks for (a number of seconds or an HTTP date);
// -1 when it is absent or unreadable.
double RetryAfterSeconds(std::string_view header, std::time_t now);

// The wait before try `try_number` + 1 when the answer names none: 1 s,
// doubling, at most 60 s (unscaled).
double Backoff(int try_number);

// The "message" (else "error") of the API's JSON error answer, or the start
// of a body that is not one; "" for an empty body.
std::string ErrorMessage(std::string_view body);

}  // namespace refyears::fetch
