// The answers of the works API as the fetch keeps them: each work one JSON
// line, and what paging and counting need.
//
//   {"meta":{"count":1234,"per_page":100,"next_cursor":"IlsxMDAu…"},
//    "results":[{"id":"https://openalex.org/W…", …}, …]}
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace refyears::fetch {

struct Page {
  std::string lines;  // every work in compact JSON, each ending in '\n'
  size_t works = 0;
  std::vector<std::string> ids;   // the works' short OpenAlex IDs
  std::vector<std::string> dois;  // their normal DOIs, where they have one
  int64_t count = -1;             // meta.count: the works the query finds
  int64_t per_page = 0;           // meta.per_page
  int64_t references = 0;         // the works' referenced_works_count, summed
  std::string next_cursor;        // "" when meta.next_cursor is null or absent
};

class PageReader {
 public:
  // A list page. False when `body` is not one (not JSON, a cut answer, no
  // "results" array of objects): it may be tried again.
  bool ReadList(std::string_view body, Page& page);
  // A single work (the answer of /works/ID).
  bool ReadSingle(std::string_view body, Page& page);

  // The referenced works of one line of works.jsonl, as short IDs; false when
  // the line is not a JSON object.
  bool ReadReferences(std::string_view line, std::vector<std::string>& ids);

 private:
  void Keep(simdjson::dom::object work, Page& page);

  simdjson::dom::parser parser_;
};

}  // namespace refyears::fetch
