/*
 * Runs blocking GETs through one reused libcurl handle and gathers each result in an HttpAnswer.
 * The constructor sets what holds for every call; Get adds the URL and points both callbacks at
 * its local answer, which they fill while curl_easy_perform runs. A transfer that fails comes back
 * with a reason in failure, status 0 and an empty body, while an HTTP error such as 429 counts as
 * a whole answer and keeps its body.
 */
#include "fetch/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <string_view>

namespace refyears::fetch {

namespace {

// A page of 100 works with every field is a few MiB; an answer far beyond
// that is no page, and is not held in memory.
constexpr size_t kLargestAnswer = size_t{256} << 20;

// libcurl hands the body over in pieces, so the size is checked before each append and the string
// never grows past the limit.
size_t KeepBody(char* data, size_t size, size_t count, void* answer) {
  auto* kept = static_cast<HttpAnswer*>(answer);
  if (kept->body.size() + size * count > kLargestAnswer) {
    kept->failure = "an answer larger than 256 MiB";
    // A count other than the one offered makes curl_easy_perform fail; Get then keeps the reason
    // set here instead of libcurl's own.
    return 0;  // ends the transfer
  }
  kept->body.append(data, size * count);
  return size * count;
}

// Keeps Retry-After; every answer of a redirect chain starts afresh.
size_t KeepHeader(char* data, size_t size, size_t count, void* answer) {
  std::string_view line(data, size * count);
  auto* kept = static_cast<HttpAnswer*>(answer);
  if (line.rfind("HTTP/", 0) == 0) kept->retry_after.clear();
  static constexpr std::string_view kName = "retry-after:";
  // The line must be longer than the name, which keeps line[i] in range below. "Retry-After: 30"
  // with its line end is kept as "30".
  if (line.size() > kName.size()) {
    bool same = true;
    for (size_t i = 0; i < kName.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
    }
    if (same) {
      std::string_view value = line.substr(kName.size());
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
      }
      while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
        value.remove_suffix(1);
      }
      kept->retry_after = value;
    }
  }
  return size * count;
}

}  // namespace

void InitialiseHttp() { curl_global_init(CURL_GLOBAL_DEFAULT); }

HttpClient::HttpClient(double timeout_seconds, std::string user_agent)
    : handle_(curl_easy_init()), user_agent_(std::move(user_agent)) {
  CURL* curl = static_cast<CURL*>(handle_);
  if (curl == nullptr) return;
  const long timeout_ms = static_cast<long>(timeout_seconds * 1000 + 0.5);
  // libcurl takes 0 as no time limit, so a tiny timeout is raised to 1 ms: 0.0004 s rounds to 0
  // and becomes 1.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms < 1 ? 1L : timeout_ms);
  // Keeps libcurl from using signals for its timeouts, which is unsuitable once threads run.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent_.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepBody);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, KeepHeader);
}

HttpClient::~HttpClient() {
  if (handle_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

HttpAnswer HttpClient::Get(const std::string& url) {
  HttpAnswer answer;
  CURL* curl = static_cast<CURL*>(handle_);
  if (curl == nullptr) {
    answer.failure = "libcurl could not be started";
    return answer;
  }
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
  const CURLcode code = curl_easy_perform(curl);
  // The buffer lives on this stack frame but the handle outlives it, so the pointer is taken back
  // before returning.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    if (answer.failure.empty())
      answer.failure = error[0] != '\0' ? error : curl_easy_strerror(code);
    answer.body.clear();
    return answer;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

}  // namespace refyears::fetch
