/*
 * Selects the works the page lists and collects what it shows of them. PageCandidates turns one
 * grouped year into candidates; PageGatherer::Add merges them into kept_ and, once enough are
 * known, sets bar_, with which PageCandidates can pass over works that come too late in the order.
 * Finish sorts the survivors, shares the limits for texts and papers among them and reads the
 * titles from ti. It moves the data out of kept_, so it comes once, after the last Add.
 */
#include "report/page_works.h"

#include <algorithm>
#include <unordered_map>

#include "report/csv_files.h"
#include "report/csv_reader.h"
#include "report/escape.h"
#include "report/tables.h"

namespace refyears::report {

namespace {

// The text cut to at most `bytes` bytes, at the start of a character.
std::string CutText(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // text[end] is the first byte left out; while it continues a character the cut moves back.
  // Cutting "a" plus a two-byte letter to 2 bytes keeps just the "a". The ellipsis comes on top of
  // the limit.
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "\u2026";
}

bool Before(const PageCandidate& a, const PageCandidate& b) { return a.rank.Before(b.rank); }

}  // namespace

std::vector<PageCandidate> PageCandidates(const YearWorks& year, const std::string& rows,
                                          const std::vector<size_t>& row_ends,
                                          const std::optional<PageRank>& bar,
                                          const PageWorkLimits& limits) {
  std::vector<PageCandidate> out;
  if (limits.works == 0 || row_ends.size() != year.works.size()) return out;
  auto rank_of = [&](size_t w) {
    return PageRank{year.works[w].ncr, year.rpy, static_cast<uint32_t>(w)};
  };
  auto wanted = [&](size_t w) { return !bar || rank_of(w).Before(*bar); };
  std::vector<uint32_t> chosen;
  // The ranked works come in the page's order; the placeholders, last in
  // the year, may be cited more often than some of them.
  for (size_t w = 0; w < year.RankedWorks() && chosen.size() < limits.works && wanted(w); ++w) {
    chosen.push_back(static_cast<uint32_t>(w));
  }
  if (year.placeholders != SIZE_MAX && wanted(year.placeholders)) {
    chosen.push_back(static_cast<uint32_t>(year.placeholders));
    // With a limit of 2, ranked works cited 9 and 4 times and placeholders cited 6 times, the work
    // cited 4 times drops out.
    std::sort(chosen.begin(), chosen.end(),
              [&](uint32_t a, uint32_t b) { return rank_of(a).Before(rank_of(b)); });
    if (chosen.size() > limits.works) chosen.resize(limits.works);
  }
  if (chosen.empty()) return out;

  // Each text of a chosen work: its candidate and its place among the work's texts.
  std::vector<int32_t> candidate_of(year.texts.size(), -1);
  std::vector<uint32_t> position_of(year.texts.size(), 0);
  out.reserve(chosen.size());
  for (const uint32_t w : chosen) {
    const YearWorks::Work& work = year.works[w];
    PageCandidate& c = out.emplace_back();
    c.rank = rank_of(w);
    // row_ends holds end offsets: with 12 and 30, the row of work 1 starts at 12 and is 30 - 12 -
    // 2 = 16 bytes long.
    const size_t start = w == 0 ? 0 : row_ends[w - 1];
    c.row = rows.substr(start, row_ends[w] - start - 2);  // without its CR LF
    c.members = work.members;
    for (uint32_t m = 0; m < work.members; ++m) {
      const uint32_t text = year.member_order[work.first_member + m];
      candidate_of[text] = static_cast<int32_t>(out.size() - 1);
      position_of[text] = m;
      if (m < limits.members_per_work) {
        c.members_listed.push_back({ValidUtf8(year.texts[text].text), year.texts[text].ncr,
                                    ValidUtf8(year.memberships[text].rule)});
      }
    }
    // Relies on by_citing_year being sorted by work: the search finds the first entry of w and the
    // loop takes the run that follows.
    const auto from = std::lower_bound(
        year.by_citing_year.begin(), year.by_citing_year.end(), w,
        [](const YearWorks::Citations& e, uint32_t work) { return e.work < work; });
    for (auto it = from; it != year.by_citing_year.end() && it->work == w; ++it) {
      c.by_citing_year.emplace_back(it->py, it->rows);
    }
  }
  // The first citing papers of each, in the order of cr.
  for (size_t r = 0; r < year.row_texts.size() && r < year.row_papers.size(); ++r) {
    const uint32_t text = year.row_texts[r];
    if (text >= candidate_of.size() || candidate_of[text] < 0 || year.row_papers[r] == 0) continue;
    PageCandidate& c = out[candidate_of[text]];
    if (c.citing.size() < limits.citing_per_work) {
      c.citing.emplace_back(year.row_papers[r], position_of[text]);
    }
  }
  return out;
}

void PageGatherer::Add(const YearWorks& year, std::vector<PageCandidate>&& candidates) {
  total_ += year.works.size();
  for (const YearWorks::Work& work : year.works) once_total_ += work.ncr == 1 ? 1 : 0;
  for (PageCandidate& c : candidates) {
    // Tested again because bar_ may have moved up since the candidates were chosen.
    if (!bar_ || c.rank.Before(*bar_)) kept_.push_back(std::move(c));
  }
  if (limits_.works == 0) return;
  // The last of the first full set becomes the bar, since enough works already come at or before
  // it to fill the page.
  if (!bar_ && kept_.size() >= limits_.works) {
    bar_ = std::max_element(kept_.begin(), kept_.end(), Before)->rank;
  }
  // Waiting for twice the limit spreads the linear cost of a prune over at least as many new works
  // as the limit.
  if (kept_.size() >= 2 * limits_.works) Prune();
}

// Needs a limit of at least 1 and at least that many kept works. With a limit of 3 and 6 works,
// nth_element puts the third best at index 2 with the better ones before it, in no set order, and
// the other three go. last stays valid because only elements after it are erased.
void PageGatherer::Prune() {
  const auto last = kept_.begin() + static_cast<ptrdiff_t>(limits_.works - 1);
  std::nth_element(kept_.begin(), last, kept_.end(), Before);
  kept_.erase(last + 1, kept_.end());
  bar_ = last->rank;
}

bool PageGatherer::Finish(const std::string& ti_path, const CitingYears& citing, PageWorks* page,
                          std::string* error) {
  std::string header = kCitedWorksHeader;
  header.resize(header.size() - 2);  // its CR LF
  CsvRecords::Split(header, &page->columns);
  page->total = total_;
  page->once_total = once_total_;
  std::sort(kept_.begin(), kept_.end(), Before);
  if (kept_.size() > limits_.works) kept_.resize(limits_.works);

  std::vector<PageWork>& works = page->works;
  works.resize(kept_.size());
  for (size_t w = 0; w < kept_.size(); ++w) {
    PageCandidate& c = kept_[w];
    PageWork& work = works[w];
    CsvRecords::Split(c.row, &work.fields);
    work.rpy = c.rank.rpy;
    work.ncr = c.rank.ncr;
    work.members = c.members;
    work.by_citing_year.insert(c.by_citing_year.begin(), c.by_citing_year.end());
    if (c.rank.ncr == 1) ++page->once_shown;
  }
  // The joined texts listed go to the works in the order of work_members.csv.
  std::vector<size_t> file_order(kept_.size());
  for (size_t w = 0; w < file_order.size(); ++w) file_order[w] = w;
  // Indexes are sorted here, not kept_ itself, because works[w] and kept_[w] must stay paired.
  std::sort(file_order.begin(), file_order.end(), [&](size_t a, size_t b) {
    const PageRank &x = kept_[a].rank, &y = kept_[b].rank;
    return x.rpy != y.rpy ? x.rpy < y.rpy : x.work < y.work;
  });
  size_t listed = 0;
  for (const size_t w : file_order) {
    std::vector<PageMember>& members = kept_[w].members_listed;
    // listed never passes members_total, so the unsigned difference cannot wrap; once it is 0 the
    // remaining works get empty lists.
    const size_t n = std::min(members.size(), limits_.members_total - listed);
    members.resize(n);
    works[w].listed_members = std::move(members);
    listed += n;
  }
  // The papers listed go to the most cited works first, each up to its own limit.
  std::unordered_map<uint64_t, std::pair<int, std::string>> wanted;
  size_t left = limits_.citing_total;
  for (size_t w = 0; w < works.size(); ++w) {
    // A work cited 500 times with 120 left of the budget gets 120, and the works after it get
    // none.
    const size_t quota = std::min<size_t>({works[w].ncr, limits_.citing_per_work, left});
    const auto& citing = kept_[w].citing;
    for (size_t i = 0; i < citing.size() && i < quota; ++i) {
      // The lists of joined texts have been cut above, so a position past their end is given as
      // -1.
      const uint32_t position = citing[i].second;
      const int32_t member =
          position < works[w].listed_members.size() ? static_cast<int32_t>(position) : -1;
      works[w].citing.emplace_back(citing[i].first, member);
      wanted.emplace(citing[i].first, std::make_pair(0, std::string()));
    }
    left -= std::min(quota, left);
  }
  std::vector<PageCandidate>().swap(kept_);

  page->papers_per_year = citing.per_year();
  page->newest_citing_year = citing.per_year().empty() ? 0 : citing.per_year().rbegin()->first;
  // The titles of the listed papers.
  if (!wanted.empty() &&
      !VisitPapers(
          ti_path,
          [&](uint64_t paper, int py, std::string_view title) {
            const auto it = wanted.find(paper);
            // Cut first: only the titles of listed papers are made valid UTF-8.
            if (it != wanted.end())
              it->second = {py, std::string(title.substr(0, limits_.title_bytes + 4))};
          },
          error)) {
    return false;
  }
  // Titles were kept with up to four bytes past title_bytes because CutText marks only text longer
  // than its limit. A paper that ti did not deliver appears with year 0 and no title.
  for (auto& [paper, what] : wanted) {
    page->papers.emplace(
        paper, std::make_pair(what.first, CutText(ValidUtf8(what.second), limits_.title_bytes)));
  }
  return true;
}

}  // namespace refyears::report
