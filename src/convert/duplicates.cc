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

bool DuplicateFilter::SeenBefore(const Paper& paper) {
  std::string id = FoldKey(paper.eid);
  std::string doi = FoldKey(paper.doi);
  std::string title = FoldKey(paper.title);
  std::string year(Trim(paper.year).substr(0, 4));
  bool wos_id = StartsWith(id, "wos");
  uint8_t id_missing_flag = wos_id ? kSomeWithoutWosId : kSomeWithoutScopusId;
  uint64_t id_key = Hash('e', id);
  uint64_t doi_key = Hash('d', doi);
  uint64_t title_key = Hash('t', title + "/" + year);
  bool duplicate = false;
  if (!id.empty() && ids_.count(id_key)) duplicate = true;
  if (!duplicate && !doi.empty() && dois_.count(doi_key)) duplicate = true;
  if (!duplicate && !title.empty()) {
    auto found = titles_.find(title_key);
    if (found != titles_.end()) {
      bool ids_differ = !id.empty() && !(found->second & id_missing_flag);
      bool dois_differ = !doi.empty() && !(found->second & kSomeWithoutDoi);
      duplicate = !ids_differ && !dois_differ;
    }
  }
  if (duplicate) return true;
  if (!id.empty()) ids_.insert(id_key);
  if (!doi.empty()) dois_.insert(doi_key);
  if (!title.empty()) {
    uint8_t& flags = titles_[title_key];
    if (id.empty() || wos_id) flags |= kSomeWithoutScopusId;
    if (id.empty() || !wos_id) flags |= kSomeWithoutWosId;
    if (doi.empty()) flags |= kSomeWithoutDoi;
  }
  return false;
}

}  // namespace refyears::convert
