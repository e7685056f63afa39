/*
 * Decides whether an offered paper is a copy of one kept earlier, and which of the two stays.
 * KeysOf reduces a paper to hashes and flags; Offer looks them up through Find, then replaces or
 * drops a copy and indexes its keys under the slot found. The maps hold positions in kept_, and a
 * replacement reuses its slot, so those positions stay valid. Equal hashes are taken as equal
 * text, and the outcome can depend on the order in which papers are offered.
 */
#include "convert/duplicates.h"

#include <string_view>

#include "base/text_util.h"

namespace refyears::convert {

namespace {

// FNV-1a, 64 bits, with a one-byte domain so that the key kinds never meet.
uint64_t Hash(char domain, std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  // The domain byte goes in first, so the same text hashed as a DOI and as a title gives different
  // input to the hash.
  mix(static_cast<unsigned char>(domain));
  for (char c : text) mix(static_cast<unsigned char>(c));
  return hash;
}

// Expects an id already folded by FoldKey, which is why the prefixes carry no punctuation. The
// "wos" test comes before the OpenAlex one, which wants a digit right after the "w".
IdKind KindOf(std::string_view folded_id) {
  if (folded_id.empty()) return IdKind::kNone;
  if (StartsWith(folded_id, "2s20")) return IdKind::kScopus;
  if (StartsWith(folded_id, "wos")) return IdKind::kWos;
  // "W2741809807", or the whole "https://openalex.org/W2741809807".
  if ((folded_id[0] == 'w' && folded_id.size() > 1 && IsAsciiDigit(folded_id[1])) ||
      folded_id.find("openalexorgw") != std::string_view::npos) {
    return IdKind::kOpenAlex;
  }
  return IdKind::kOther;
}

// A Scopus title may end in the title in the original language, "[...]",
// which other sources leave out.
std::string_view WithoutTranslatedTitle(std::string_view title) {
  title = Trim(title);
  if (title.size() > 2 && title.back() == ']') {
    size_t open = title.rfind('[');
    // A bracket at position 0 means the whole title is bracketed; it is kept, since cutting there
    // would leave nothing to compare.
    if (open != std::string_view::npos && open > 0) return Trim(title.substr(0, open));
  }
  return title;
}

bool IsInPress(const Paper& paper) {
  return paper.in_press || FoldKey(paper.document_type) == "articleinpress";
}

const char* Reason(SameBecause because) {
  switch (because) {
    case SameBecause::kId:
      return "same id";
    case SameBecause::kDoiAndTitle:
      return "same DOI and title";
    case SameBecause::kTitleAndYear:
      return "same title and year";
    case SameBecause::kInPressCopy:
      return "same DOI and title, one of them in press";
    case SameBecause::kFields:
      return "no title, id or DOI; same authors, year, source and pages, given again";
  }
  return "";
}

// The copy that is better kept: the final version, then more references.
bool Fuller(bool in_press, long references, bool other_in_press, long other_references) {
  // Being final outweighs any number of references: a final copy with 10 beats one in press with
  // 50. Equal copies give false, so the earlier one stays.
  if (in_press != other_in_press) return !in_press;
  return references > other_references;
}

}  // namespace

DuplicateKeys KeysOf(const Paper& paper) {
  std::string id = FoldKey(paper.eid);
  std::string doi = FoldKey(paper.doi);
  std::string title = FoldKey(WithoutTranslatedTitle(paper.title));
  // Only the first four characters count, so a longer date compares by its year.
  std::string_view year = Trim(paper.year).substr(0, 4);
  DuplicateKeys keys;
  keys.id_kind = KindOf(id);
  keys.has_doi = !doi.empty();
  keys.has_title = !title.empty();
  keys.in_press = IsInPress(paper);
  // Hashes are made even from empty fields, so an id, DOI or title-and-year hash may be looked up
  // only when its kind or flag says the field is there.
  keys.id = Hash('e', id);
  keys.doi = Hash('d', doi);
  keys.title = Hash('t', title);
  title += '/';
  title.append(year);
  keys.title_year = Hash('y', title);
  // The last resort, for papers with nothing better to go by. Whenever has_fields is set, the id,
  // DOI and title steps of Find are all skipped.
  if (!keys.has_title && !keys.has_doi && keys.id_kind == IdKind::kNone) {
    std::string fields;
    for (const std::string& author : paper.authors) fields += FoldKey(author) + ';';
    std::string source = FoldKey(paper.source_title);
    keys.has_fields = true;
    fields += '/';
    fields.append(year);
    for (std::string_view part :
         {std::string_view(source), std::string_view(paper.volume),
          std::string_view(paper.start_page), std::string_view(paper.end_page)}) {
      fields += '/';
      fields += FoldKey(part);
    }
    keys.fields = Hash('f', fields);
  }
  return keys;
}

// Pairs repeated rows across inputs by their rank. Say input 0 kept two such rows at 3 and 7. The
// first one in input 1 has k = 0 and finds 3; Offer then indexes 3 under input 1, so the next has
// k = 1 and finds 7. A third finds no group long enough and gets -1. Rows of the same input never
// match each other here.
int DuplicateFilter::FindByFields(const DuplicateKeys& keys, int input) const {
  auto found = fields_.find(keys.fields);
  if (found == fields_.end()) return -1;
  // This record is the k-th of its input with these fields: it is the k-th
  // of the first earlier input that has as many.
  size_t k = 0;
  for (const FieldsGroup& group : found->second) {
    if (group.input == input) k = group.at.size();
  }
  for (const FieldsGroup& group : found->second) {
    if (group.input != input && group.at.size() > k) return static_cast<int>(group.at[k]);
  }
  return -1;
}

// Tries the strongest evidence first and returns a position in kept_, or -1. `because` is set only
// on a match.
int DuplicateFilter::Find(const DuplicateKeys& keys, int input, SameBecause& because) const {
  if (keys.id_kind != IdKind::kNone) {
    auto found = ids_.find(keys.id);
    if (found != ids_.end()) {
      because = SameBecause::kId;
      return static_cast<int>(found->second);
    }
  }
  // From here on any id the paper has is unknown: a kept paper with an id of
  // the same kind is a different paper.
  auto same_kind = [&keys](const Kept& kept) {
    return (kept.id_kinds & static_cast<uint8_t>(keys.id_kind)) != 0;
  };
  if (keys.has_doi) {
    auto [begin, end] = dois_.equal_range(keys.doi);
    for (auto it = begin; it != end; ++it) {
      const Kept& kept = kept_[it->second];
      // Two papers that both lack a title agree too; a title on one side only does not.
      bool titles_agree = kept.has_title == keys.has_title && kept.title == keys.title;
      if (!titles_agree) continue;
      if (!same_kind(kept)) {
        because = SameBecause::kDoiAndTitle;
        return static_cast<int>(it->second);
      }
      // The ids differ within one kind here, which is accepted only when exactly one copy is in
      // press.
      if (kept.in_press != keys.in_press) {
        because = SameBecause::kInPressCopy;
        return static_cast<int>(it->second);
      }
    }
  }
  if (keys.has_title) {
    auto [begin, end] = titles_.equal_range(keys.title_year);
    for (auto it = begin; it != end; ++it) {
      const Kept& kept = kept_[it->second];
      // A DOI missing on either side is no contradiction; only two different ones rule the match
      // out.
      bool dois_differ = keys.has_doi && kept.has_doi && kept.doi != keys.doi;
      if (!same_kind(kept) && !dois_differ) {
        because = SameBecause::kTitleAndYear;
        return static_cast<int>(it->second);
      }
    }
  }
  if (keys.has_fields) {
    int found = FindByFields(keys, input);
    if (found >= 0) because = SameBecause::kFields;
    return found;
  }
  return -1;
}

void DuplicateFilter::Index(const DuplicateKeys& keys, int input, uint32_t at) {
  // Copies of a paper often share a DOI or title, so indexing a slot again must not pile up equal
  // entries for Find to walk through.
  auto add_once = [at](std::unordered_multimap<uint64_t, uint32_t>& map, uint64_t key) {
    auto [begin, end] = map.equal_range(key);
    for (auto it = begin; it != end; ++it) {
      if (it->second == at) return;
    }
    map.emplace(key, at);
  };
  if (keys.id_kind != IdKind::kNone) ids_.emplace(keys.id, at);
  if (keys.has_doi) add_once(dois_, keys.doi);
  if (keys.has_title) add_once(titles_, keys.title_year);
  if (keys.has_fields) {
    std::vector<FieldsGroup>& groups = fields_[keys.fields];
    // Only the last group is checked, so the papers of one input must be offered together; coming
    // back to an earlier input would open a second group for it.
    if (groups.empty() || groups.back().input != input) groups.push_back({input, {}});
    groups.back().at.push_back(at);
  }
  // Kinds add up over the copies: once a Scopus and a WoS copy have met in a slot, a new id of
  // either kind counts as a conflict.
  kept_[at].id_kinds |= static_cast<uint8_t>(keys.id_kind);
}

Verdict DuplicateFilter::Offer(const DuplicateKeys& keys, const PaperCopy& copy) {
  Verdict verdict;
  int found = Find(keys, copy.input, verdict.because);
  if (found < 0) {
    kept_.emplace_back().Take(keys, copy);
    Index(keys, copy.input, static_cast<uint32_t>(kept_.size() - 1));
    return verdict;
  }
  Kept& kept = kept_[static_cast<size_t>(found)];
  // Must be saved before Take overwrites the slot, since the verdict reports the copy that was
  // there.
  verdict.other = kept.copy;
  verdict.other_in_press = kept.in_press;
  if (Fuller(keys.in_press, copy.references, kept.in_press, kept.copy.references)) {
    verdict.kind = Verdict::kReplaces;
    kept.Take(keys, copy);
  } else {
    verdict.kind = Verdict::kDropped;
  }
  // Either copy's keys find the paper from now on.
  Index(keys, copy.input, static_cast<uint32_t>(found));
  return verdict;
}

// `copy` and `in_press` describe the paper just offered, while the verdict holds the earlier one;
// which of them was dropped depends on the verdict's kind.
std::string DuplicateNote(const Verdict& verdict, const PaperCopy& copy, bool in_press,
                          const std::vector<std::string>& inputs) {
  // The row stands at the copy that is dropped; it names the one kept.
  bool replaced = verdict.kind == Verdict::kReplaces;
  const PaperCopy& dropped = replaced ? verdict.other : copy;
  const PaperCopy& kept = replaced ? copy : verdict.other;
  bool dropped_in_press = replaced ? verdict.other_in_press : in_press;
  bool kept_in_press = replaced ? in_press : verdict.other_in_press;
  std::string where = "line " + std::to_string(kept.line);
  // The input is named only when the copies come from different ones and its number is a valid
  // index; otherwise the line stands alone.
  if (kept.input != dropped.input && kept.input >= 0 &&
      static_cast<size_t>(kept.input) < inputs.size()) {
    where += " of " + inputs[static_cast<size_t>(kept.input)];
  }
  std::string why;
  // Follows the order of Fuller, so the reason given is the one that decided. The last branch is
  // left for ties, where the earlier copy stayed.
  if (dropped_in_press && !kept_in_press) {
    why = "the copy kept is the final version";
  } else if (kept.references > dropped.references) {
    why = "the copy kept has more references";
  } else {
    why = "the copy kept came first";
  }
  why += " (" + std::to_string(kept.references) + " references against " +
         std::to_string(dropped.references) + ")";
  return std::string("paper also at ") + where + " (" + Reason(verdict.because) +
         "); this copy dropped: " + why;
}

}  // namespace refyears::convert
