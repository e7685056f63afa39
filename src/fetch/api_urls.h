// The URLs of the OpenAlex calls the fetch makes, and the masking of the API
// key wherever a URL or an answer is shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace refyears::fetch {

// The fields the conversion reads, asked with select= so that the pages hold
// nothing else: of a citing work, and of a cited work (its year, and what
// makes the text of a cited reference).
inline constexpr char kCitingFields[] =
    "id,doi,title,display_name,publication_year,publication_date,type,language,authorships,"
    "primary_location,biblio,cited_by_count,keywords,abstract_inverted_index,"
    "referenced_works_count,referenced_works";
inline constexpr char kCitedFields[] =
    "id,doi,title,display_name,publication_year,type,authorships,primary_location,biblio";

// At most this many IDs go in one filter (the API's limit of values in one
// filter); DOIs are longer, so fewer of them keep a URL short.
inline constexpr size_t kWorkIdsPerCall = 100;
inline constexpr size_t kDoisPerCall = 50;

// Percent-encodes all but letters, digits, "-._~" and the filter syntax's
// ':' and ','.
std::string UrlEncode(std::string_view text);

class ApiUrls {
 public:
  // `base` without a final '/'; `mailto` and `api_key` are left out when empty.
  ApiUrls(std::string base, std::string mailto, std::string api_key);

  // A page of citing works at `cursor` ("*" for the first one).
  std::string CitingPage(const std::string& filter, const std::string& search,
                         const std::string& cursor) const;
  // The works with these IDs (`key` "openalex" or "doi"), one page of up to
  // `ids.size()` works.
  std::string Batch(std::string_view key, const std::vector<std::string>& ids,
                    const char* fields) const;
  // One work by its DOI: for a DOI that a filter cannot hold (',' or '|').
  std::string SingleDoi(const std::string& doi, const char* fields) const;

  // `text` with the API key (plain and encoded) replaced by "***".
  std::string Mask(std::string text) const;

 private:
  std::string Parameters() const;  // "&mailto=…&api_key=…"

  std::string base_, mailto_, api_key_;
};

}  // namespace refyears::fetch
