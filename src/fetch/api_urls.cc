/*
 * Composes the request URLs from a base address and an optional mail address and key held by
 * ApiUrls. Each builder puts the call's own parameters first and ends with Parameters(), whose
 * pieces start with '&' and so need a query already begun. Filters, searches, cursors and IDs pass
 * through UrlEncode, while the base and the field lists go in as given.
 */
#include "fetch/api_urls.h"

namespace refyears::fetch {

std::string UrlEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  // Read as unsigned so that UTF-8 bytes from 0x80 up index kHex with 0 to 15: "é" (C3 A9) becomes
  // "%C3%A9".
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == ':' || c == ',';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

ApiUrls::ApiUrls(std::string base, std::string mailto, std::string api_key)
    : base_(std::move(base)), mailto_(std::move(mailto)), api_key_(std::move(api_key)) {}

std::string ApiUrls::Parameters() const {
  std::string parameters;
  if (!mailto_.empty()) parameters += "&mailto=" + UrlEncode(mailto_);
  if (!api_key_.empty()) parameters += "&api_key=" + UrlEncode(api_key_);
  return parameters;
}

std::string ApiUrls::CitingPage(const std::string& filter, const std::string& search,
                                const std::string& cursor) const {
  std::string url = base_ + "/works?per_page=100";
  if (!filter.empty()) url += "&filter=" + UrlEncode(filter);
  if (!search.empty()) url += "&search=" + UrlEncode(search);
  return url + "&select=" + kCitingFields + "&cursor=" + UrlEncode(cursor) + Parameters();
}

std::string ApiUrls::Batch(std::string_view key, const std::vector<std::string>& ids,
                           const char* fields) const {
  std::string values;
  // The '|' between the IDs means "or" in the filter, so no ID may contain one; "W1|W2" goes out
  // as "W1%7CW2".
  for (const std::string& id : ids) values += (values.empty() ? "" : "|") + id;
  // per_page as large as the batch: the API's default page holds 25 works.
  return base_ + "/works?filter=" + std::string(key) + ":" + UrlEncode(values) +
         "&per_page=" + std::to_string(ids.size() < 1 ? 1 : ids.size()) + "&select=" + fields +
         Parameters();
}

std::string ApiUrls::SingleDoi(const std::string& doi, const char* fields) const {
  std::string path;
  for (char c : doi) path += c == '/' ? "/" : UrlEncode(std::string_view(&c, 1));
  return base_ + "/works/doi:" + path + "?select=" + fields + Parameters();
}

std::string ApiUrls::Mask(std::string text) const {
  if (api_key_.empty()) return text;
  for (const std::string& form : {api_key_, UrlEncode(api_key_)}) {
    // The search goes on behind the three stars just written, so a key containing '*' cannot match
    // its own replacement and loop.
    for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 3)) {
      text.replace(at, form.size(), "***");
    }
  }
  return text;
}

}  // namespace refyears::fetch
