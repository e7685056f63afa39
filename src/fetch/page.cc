/*
 * Reads the API's JSON with one reused simdjson parser and copies what the fetch needs into a Page
 * or a list of IDs. ReadList and ReadSingle start from an empty Page and pass each work to Keep.
 * Everything is copied out before returning, since the next parse invalidates the parser's
 * document.
 */
#include "fetch/page.h"

#include "fetch/work_ids.h"

namespace refyears::fetch {

// Minified JSON holds no raw line break, so each work is one line. get returns an error code, so !
// means the field was read; a missing or null one is skipped, and ids and dois needn't match works
// in number or position.
void PageReader::Keep(simdjson::dom::object work, Page& page) {
  page.lines += simdjson::minify(work);
  page.lines += '\n';
  ++page.works;
  int64_t references = 0;
  if (!work["referenced_works_count"].get_int64().get(references)) page.references += references;
  std::string_view text;
  if (!work["id"].get_string().get(text)) {
    std::string id = ShortWorkId(text);
    if (!id.empty()) page.ids.push_back(std::move(id));
  }
  if (!work["doi"].get_string().get(text)) {
    std::string doi = NormalDoi(text);
    if (!doi.empty()) page.dois.push_back(std::move(doi));
  }
}

bool PageReader::ReadList(std::string_view body, Page& page) {
  page = Page();
  simdjson::dom::element root;
  if (parser_.parse(body.data(), body.size()).get(root)) return false;
  simdjson::dom::array results;
  if (root["results"].get_array().get(results)) return false;
  for (simdjson::dom::element result : results) {
    simdjson::dom::object work;
    // One result that isn't an object fails the whole page, leaving earlier works in it; the Page
    // counts only on true.
    if (result.get_object().get(work)) return false;
    Keep(work, page);
  }
  simdjson::dom::object meta;
  if (!root["meta"].get_object().get(meta)) {
    int64_t number = 0;
    if (!meta["count"].get_int64().get(number)) page.count = number;
    if (!meta["per_page"].get_int64().get(number)) page.per_page = number;
    std::string_view cursor;
    // A null cursor isn't a string and leaves next_cursor at its default.
    if (!meta["next_cursor"].get_string().get(cursor)) page.next_cursor = cursor;
  }
  return true;
}

bool PageReader::ReadSingle(std::string_view body, Page& page) {
  page = Page();
  simdjson::dom::element root;
  simdjson::dom::object work;
  if (parser_.parse(body.data(), body.size()).get(root) || root.get_object().get(work)) {
    return false;
  }
  Keep(work, page);
  return true;
}

// Appends to ids without clearing it or removing duplicates. A work without a reference list
// succeeds and adds nothing.
bool PageReader::ReadReferences(std::string_view line, std::vector<std::string>& ids) {
  simdjson::dom::element root;
  simdjson::dom::object work;
  if (parser_.parse(line.data(), line.size()).get(root) || root.get_object().get(work)) {
    return false;
  }
  simdjson::dom::array references;
  if (work["referenced_works"].get_array().get(references)) return true;
  for (simdjson::dom::element reference : references) {
    std::string_view text;
    if (reference.get_string().get(text)) continue;
    std::string id = ShortWorkId(text);
    if (!id.empty()) ids.push_back(std::move(id));
  }
  return true;
}

}  // namespace refyears::fetch
