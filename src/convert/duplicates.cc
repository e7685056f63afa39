#include "convert/duplicates.h"

#include <string_view>

#include "convert/text_util.h"

namespace refyears::convert {

namespace {

// FNV-1a, 64 bits, with a one-byte domain so that the key kinds never meet.
uint64_t Hash(char domain, std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  mix(static_cast<unsigned char>(domain));
  for (char c : text) mix(static_cast<unsigned char>(c));
  return hash;
}

}  // namespace

DuplicateKeys KeysOf(const Paper& paper) {
  std::string id = FoldKey(paper.eid);
  std::string doi = FoldKey(paper.doi);
  std::string title = FoldKey(paper.title);
  DuplicateKeys keys;
  keys.has_id = !id.empty();
  keys.wos_id = StartsWith(id, "wos");
  keys.has_doi = !doi.empty();
  keys.has_title = !title.empty();
  keys.id = Hash('e', id);
  keys.doi = Hash('d', doi);
  title += '/';
  title += Trim(paper.year).substr(0, 4);
  keys.title = Hash('t', title);
  return keys;
}

bool DuplicateFilter::SeenBefore(const DuplicateKeys& keys) {
  uint8_t id_missing_flag = keys.wos_id ? kSomeWithoutWosId : kSomeWithoutScopusId;
  bool duplicate = false;
  if (keys.has_id && ids_.count(keys.id)) duplicate = true;
  if (!duplicate && keys.has_doi && dois_.count(keys.doi)) duplicate = true;
  if (!duplicate && keys.has_title) {
    auto found = titles_.find(keys.title);
    if (found != titles_.end()) {
      bool ids_differ = keys.has_id && !(found->second & id_missing_flag);
      bool dois_differ = keys.has_doi && !(found->second & kSomeWithoutDoi);
      duplicate = !ids_differ && !dois_differ;
    }
  }
  if (duplicate) return true;
  if (keys.has_id) ids_.insert(keys.id);
  if (keys.has_doi) dois_.insert(keys.doi);
  if (keys.has_title) {
    uint8_t& flags = titles_[keys.title];
    if (!keys.has_id || keys.wos_id) flags |= kSomeWithoutScopusId;
    if (!keys.has_id || !keys.wos_id) flags |= kSomeWithoutWosId;
    if (!keys.has_doi) flags |= kSomeWithoutDoi;
  }
  return false;
}

}  // namespace refyears::convert
