#include "report/works.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "match/placeholder.h"

namespace refyears::report {

void YearTexts::Add(std::string_view text, int py, uint64_t paper) {
  rows_.push_back(
      {bytes_.size(), paper, static_cast<uint32_t>(text.size()), static_cast<uint16_t>(py)});
  bytes_.append(text);
}

std::string YearWorks::Id(size_t work) const {
  return std::to_string(rpy) + "-" + std::to_string(work + 1);
}

namespace {

// Bytes at..at+8 of the text as a number that orders as they do (missing
// bytes as zeros).
uint64_t HeadOf(std::string_view text, size_t at) {
  uint64_t head = 0;
  if (text.size() >= at + 8) {
    std::memcpy(&head, text.data() + at, 8);
    return __builtin_bswap64(head);
  }
  for (size_t i = 0; i < 8; ++i) {
    head = head << 8 | (at + i < text.size() ? static_cast<uint8_t>(text[at + i]) : 0);
  }
  return head;
}

// The rows 0..n-1 in byte order of their texts, equal texts in row order (a
// stable sort by text). Most texts differ within their first sixteen bytes,
// which are compared as two numbers; the whole texts only where those agree.
template <typename ViewOfRow>
std::vector<uint32_t> RowsInByteOrder(size_t n, const ViewOfRow& view_of_row) {
  struct Keyed {
    uint64_t head[2];
    uint32_t row;
  };
  std::vector<Keyed> keyed(n);
  for (size_t r = 0; r < n; ++r) {
    const std::string_view text = view_of_row(static_cast<uint32_t>(r));
    keyed[r] = {{HeadOf(text, 0), HeadOf(text, 8)}, static_cast<uint32_t>(r)};
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    const int c = view_of_row(a.row).compare(view_of_row(b.row));
    return c != 0 ? c < 0 : a.row < b.row;
  });
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = keyed[i].row;
  return order;
}

}  // namespace

YearWorks WorkGrouper::Group(int rpy, YearTexts& year) const {
  YearWorks result;
  result.rpy = rpy;
  // Rows in byte order of their texts (equal texts in row order), then one
  // text per run of equal ones. The matcher sees the texts in byte order, so
  // its numbering does not depend on the order of the rows in cr.
  const std::string& bytes = year.bytes_;
  const auto view = [&](const YearTexts::Row& r) {
    return std::string_view(bytes.data() + r.offset, r.length);
  };
  const auto view_of_row = [&](uint32_t row) { return view(year.rows_[row]); };
  std::vector<uint32_t> order = RowsInByteOrder(year.rows_.size(), view_of_row);
  std::vector<match::ReferenceText>& texts = result.texts;
  std::vector<uint64_t> text_pyears;  // (text << 16 | citing year), one per row with a year
  text_pyears.reserve(order.size());
  result.row_texts.resize(order.size());
  result.row_papers.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const YearTexts::Row& row = year.rows_[order[i]];
    const std::string_view text = view(row);
    if (texts.empty() || texts.back().text != text) texts.push_back({std::string(text), 0});
    ++texts.back().ncr;
    if (row.py > 0) text_pyears.push_back(uint64_t{texts.size() - 1} << 16 | row.py);
    result.row_texts[order[i]] = static_cast<uint32_t>(texts.size() - 1);
    result.row_papers[order[i]] = row.paper;
  }
  const size_t n = texts.size();
  std::vector<uint32_t>().swap(order);
  std::vector<YearTexts::Row>().swap(year.rows_);
  std::string().swap(year.bytes_);
  std::vector<match::Membership>& members = result.memberships;
  members = match::MatchYear(texts, mode_, decisions_);
  const bool sound =
      members.size() == n && std::all_of(members.begin(), members.end(),
                                         [&](const match::Membership& m) { return m.work < n; });
  if (!sound) {  // a matcher that broke its contract: every text its own work
    members.assign(n, {});
    for (size_t i = 0; i < n; ++i) members[i] = {i, "exact"};
  }

  // Works as the matcher numbered them; the texts that name no work are
  // taken out of theirs into one of their own, numbered last.
  size_t numbered = 0;
  for (const auto& m : members) numbered = std::max(numbered, m.work + 1);
  size_t placeholder_work = SIZE_MAX;
  uint64_t placeholder_ncr = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!match::IsPlaceholder(texts[i].text)) continue;
    if (placeholder_work == SIZE_MAX) placeholder_work = numbered++;
    members[i] = {placeholder_work, "placeholder"};
    placeholder_ncr += texts[i].ncr;
  }
  std::vector<YearWorks::Work> works(numbered);
  std::vector<bool> seen(numbered, false);
  for (size_t i = 0; i < n; ++i) {
    YearWorks::Work& w = works[members[i].work];
    w.ncr += texts[i].ncr;
    ++w.members;
    if (!seen[members[i].work] || texts[i].ncr > texts[w.label].ncr) {
      w.label = static_cast<uint32_t>(i);
      seen[members[i].work] = true;
    }
  }
  // Distinct citing years per work.
  std::vector<uint64_t>& work_years = text_pyears;  // rewritten in place
  for (uint64_t& entry : work_years) {
    entry = uint64_t{members[entry >> 16].work} << 16 | (entry & 0xFFFF);
  }
  std::sort(work_years.begin(), work_years.end());
  std::vector<YearWorks::Citations>& citations = result.by_citing_year;
  for (size_t i = 0; i < work_years.size();) {
    size_t end = i + 1;
    while (end < work_years.size() && work_years[end] == work_years[i]) ++end;
    const auto work = static_cast<uint32_t>(work_years[i] >> 16);
    citations.push_back(
        {work, static_cast<uint16_t>(work_years[i] & 0xFFFF), static_cast<uint32_t>(end - i)});
    ++works[work].pyears;
    i = end;
  }
  std::vector<uint64_t>().swap(text_pyears);

  // The most cited first; works the matcher numbered but gave no text are dropped.
  std::vector<uint32_t> rank;
  for (size_t w = 0; w < numbered; ++w) {
    if (works[w].members > 0) rank.push_back(static_cast<uint32_t>(w));
  }
  std::sort(rank.begin(), rank.end(), [&](uint32_t a, uint32_t b) {
    if ((a == placeholder_work) != (b == placeholder_work)) return b == placeholder_work;
    if (works[a].ncr != works[b].ncr) return works[a].ncr > works[b].ncr;
    const int c = texts[works[a].label].text.compare(texts[works[b].label].text);
    return c != 0 ? c < 0 : a < b;
  });
  std::vector<uint32_t> new_index(numbered, 0);
  result.works.reserve(rank.size());
  uint32_t first = 0;
  for (uint32_t w : rank) {
    new_index[w] = static_cast<uint32_t>(result.works.size());
    YearWorks::Work moved = works[w];
    moved.first_member = first;
    first += moved.members;
    moved.members = 0;  // counted again as the members are placed
    result.works.push_back(moved);
  }
  if (placeholder_work != SIZE_MAX) {
    result.placeholders = result.works.size() - 1;
    result.placeholder_label = "year only or placeholder, " + std::to_string(placeholder_ncr) +
                               (placeholder_ncr == 1 ? " reference" : " references");
  }
  for (YearWorks::Citations& c : citations) c.work = new_index[c.work];
  std::sort(citations.begin(), citations.end(), [](const auto& a, const auto& b) {
    return a.work != b.work ? a.work < b.work : a.py < b.py;
  });
  result.member_order.resize(n);
  for (size_t i = 0; i < n; ++i) {
    YearWorks::Work& w = result.works[new_index[members[i].work]];
    result.member_order[w.first_member + w.members++] = static_cast<uint32_t>(i);
  }
  return result;
}

}  // namespace refyears::report
