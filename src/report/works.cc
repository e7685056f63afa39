#include "report/works.h"

#include <algorithm>
#include <numeric>

namespace refyears::report {

void YearTexts::Add(std::string_view text, int py) {
  ++rows_;
  auto it = index_.find(text);
  uint32_t id;
  if (it == index_.end()) {
    id = static_cast<uint32_t>(texts_.size());
    texts_.emplace_back(text);
    ncr_.push_back(0);
    index_.emplace(texts_.back(), id);
  } else {
    id = it->second;
  }
  ++ncr_[id];
  if (py > 0) text_pyears_.push_back(uint64_t{id} << 16 | static_cast<uint16_t>(py));
}

std::vector<CitedWork> WorkGrouper::Group(int rpy, YearTexts& year) const {
  year.index_.clear();
  const size_t n = year.texts_.size();
  // The matcher sees the texts in byte order, so its numbering does not depend
  // on the order of the rows in cr.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return year.texts_[a] < year.texts_[b]; });
  std::vector<match::ReferenceText> texts(n);
  std::vector<uint32_t> position(n);  // text id -> position in `texts`
  for (size_t i = 0; i < n; ++i) {
    texts[i].text = std::move(year.texts_[order[i]]);
    texts[i].ncr = year.ncr_[order[i]];
    position[order[i]] = static_cast<uint32_t>(i);
  }
  year.texts_.clear();
  std::vector<match::Membership> members = match::MatchYear(texts, mode_, decisions_);
  if (members.size() != n) {  // a matcher that broke its contract: every text its own work
    members.assign(n, {});
    for (size_t i = 0; i < n; ++i) members[i] = {i, "exact"};
  }

  size_t work_count = 0;
  for (const auto& m : members) work_count = std::max(work_count, m.work + 1);
  std::vector<CitedWork> works(work_count);
  std::vector<size_t> label_of(work_count, SIZE_MAX);
  for (size_t i = 0; i < n; ++i) {
    CitedWork& w = works[members[i].work];
    w.rpy = rpy;
    w.ncr += texts[i].ncr;
    size_t& label = label_of[members[i].work];
    if (label == SIZE_MAX || texts[i].ncr > texts[label].ncr) label = i;
  }
  // Distinct citing years per work.
  std::vector<uint64_t> work_years;
  work_years.reserve(year.text_pyears_.size());
  for (uint64_t entry : year.text_pyears_) {
    const uint64_t work = members[position[entry >> 16]].work;
    work_years.push_back(work << 16 | (entry & 0xFFFF));
  }
  year.text_pyears_.clear();
  year.text_pyears_.shrink_to_fit();
  std::sort(work_years.begin(), work_years.end());
  work_years.erase(std::unique(work_years.begin(), work_years.end()), work_years.end());
  for (uint64_t entry : work_years) ++works[entry >> 16].pyears;

  for (size_t w = 0; w < work_count; ++w) {
    if (label_of[w] != SIZE_MAX) works[w].label = texts[label_of[w]].text;
  }
  for (size_t i = 0; i < n; ++i) {
    works[members[i].work].members.push_back(
        {std::move(texts[i].text), texts[i].ncr, members[i].rule});
  }
  std::stable_sort(works.begin(), works.end(), [](const CitedWork& a, const CitedWork& b) {
    if (a.ncr != b.ncr) return a.ncr > b.ncr;
    return a.label < b.label;
  });
  // Works the matcher numbered but gave no text would have no rows: drop them.
  works.erase(std::remove_if(works.begin(), works.end(),
                             [](const CitedWork& w) { return w.members.empty(); }),
              works.end());
  for (size_t i = 0; i < works.size(); ++i) {
    works[i].id = std::to_string(rpy) + "-" + std::to_string(i + 1);
  }
  return works;
}

}  // namespace refyears::report
