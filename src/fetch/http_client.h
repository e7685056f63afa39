// One HTTP GET at a time over libcurl, the connection kept between calls.
#pragma once

#include <string>

namespace refyears::fetch {

struct HttpAnswer {
  long status = 0;          // the HTTP status; 0 when no whole answer came
  std::string body;         // decoded (the API may send it gzip'd)
  std::string retry_after;  // the Retry-After header, "" when absent
  std::string failure;      // why no whole answer came (timeout, cut connection)
};

class HttpClient {
 public:
  // `timeout_seconds` bounds one call from connecting to the last byte.
  HttpClient(double timeout_seconds, std::string user_agent);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Only http and https URLs are followed, redirects included.
  HttpAnswer Get(const std::string& url);

 private:
  void* handle_;  // CURL*
  std::string user_agent_;
};

// curl_global_init, once, before any thread starts.
void InitialiseHttp();

}  // namespace refyears::fetch
