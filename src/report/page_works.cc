#include "report/page_works.h"

#include <algorithm>
#include <unordered_map>

#include "report/csv_reader.h"
#include "report/escape.h"
#include "report/tables.h"

namespace refyears::report {

namespace {

int ColumnOf(const std::vector<std::string>& header, const char* name) {
  for (size_t i = 0; i < header.size(); ++i) {
    std::string lower = header[i];
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == name) return static_cast<int>(i);
  }
  return -1;
}

uint64_t Whole(const std::string& text) {
  const auto v = ParseWhole(text);
  return v && *v > 0 ? static_cast<uint64_t>(*v) : 0;
}

// The text cut to at most `bytes` bytes, at the start of a character.
std::string CutText(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "\u2026";
}

struct Candidate {
  uint64_t ncr = 0;
  uint64_t order = 0;  // its row in the file
  std::vector<std::string> fields;
};

bool MoreCited(const Candidate& a, const Candidate& b) {
  return a.ncr != b.ncr ? a.ncr > b.ncr : a.order < b.order;
}

// The rows of cited_works.csv, the most cited `limit` kept.
bool ReadWorks(const std::string& path, size_t limit, PageWorks* page, std::string* error) {
  CsvRecords csv;
  if (!csv.Open(path, error)) return false;
  std::vector<std::string> fields;
  if (!csv.Next(&fields)) return csv.Close(error);
  page->columns = fields;
  const int ncr_column = ColumnOf(fields, "n_cr"), rpy_column = ColumnOf(fields, "rpy");
  if (ncr_column < 0 || rpy_column < 0) {
    *error = path + ": has no n_cr or rpy column";
    return false;
  }
  std::vector<Candidate> kept;
  std::string record;
  uint64_t floor = 0;  // once `limit` are kept, a row cited less is never among them
  auto prune = [&] {
    std::nth_element(kept.begin(), kept.begin() + static_cast<ptrdiff_t>(limit), kept.end(),
                     MoreCited);
    kept.resize(limit);
    floor = std::min_element(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
              return MoreCited(b, a);
            })->ncr;
  };
  while (csv.NextRecord(&record)) {
    CsvRecords::Split(record, &fields, static_cast<size_t>(ncr_column) + 1);
    if (fields.size() <= static_cast<size_t>(ncr_column)) continue;
    const uint64_t ncr = Whole(fields[ncr_column]);
    ++page->total;
    if (ncr == 1) ++page->once_total;
    if (limit == 0 || (kept.size() >= limit && ncr <= floor)) continue;
    CsvRecords::Split(record, &fields);
    if (fields.size() != page->columns.size()) continue;
    kept.push_back({ncr, page->total, fields});
    if (kept.size() >= 2 * limit) prune();
  }
  if (!csv.Close(error)) return false;
  std::sort(kept.begin(), kept.end(), MoreCited);
  if (kept.size() > limit) kept.resize(limit);
  for (Candidate& c : kept) {
    PageWork& work = page->works.emplace_back();
    work.rpy = static_cast<int>(Whole(c.fields[rpy_column]));
    work.ncr = c.ncr;
    work.fields = std::move(c.fields);
    if (c.ncr == 1) ++page->once_shown;
  }
  return true;
}

}  // namespace

bool ReadPageWorks(const PageWorksInput& input, PageWorks* page, std::string* error) {
  const PageWorkLimits& limits = input.limits;
  if (!ReadWorks(input.report_dir + "/cited_works.csv", limits.works, page, error)) return false;
  const int id_column = ColumnOf(page->columns, "work");
  std::unordered_map<std::string, uint32_t> by_id;
  for (size_t w = 0; id_column >= 0 && w < page->works.size(); ++w) {
    by_id.emplace(page->works[w].fields[id_column], static_cast<uint32_t>(w));
  }

  // The texts of the shown works, keyed by cited year and text, for the pass over cr.
  struct Place {
    uint32_t work;
    int32_t member;  // listed member, -1 when not listed
  };
  std::unordered_map<std::string, Place> by_text;
  auto key_of = [](int rpy, std::string_view text, std::string* key) {
    key->assign(std::to_string(rpy));
    key->push_back('\x1f');
    key->append(text);
  };
  {
    const std::string path = input.report_dir + "/work_members.csv";
    CsvRecords csv;
    if (!csv.Open(path, error)) return false;
    std::vector<std::string> fields;
    size_t listed = 0;
    std::string key, record;
    csv.NextRecord(&record);  // header
    while (csv.NextRecord(&record)) {
      CsvRecords::Split(record, &fields, 1);
      const auto it = by_id.find(fields[0]);
      if (it == by_id.end()) continue;
      CsvRecords::Split(record, &fields);
      if (fields.size() < 4) continue;
      PageWork& work = page->works[it->second];
      int32_t member = -1;
      if (work.listed_members.size() < limits.members_per_work && listed < limits.members_total) {
        member = static_cast<int32_t>(work.listed_members.size());
        work.listed_members.push_back({fields[1], Whole(fields[2]), fields[3]});
        ++listed;
      }
      ++work.members;
      key_of(work.rpy, fields[1], &key);
      by_text.emplace(key, Place{it->second, member});
    }
    if (!csv.Close(error)) return false;
  }

  // Every paper: its year and title (the titles kept until the listed ones
  // are known). Papers are found by their number, whatever it is.
  std::unordered_map<uint64_t, uint32_t> paper_index;
  std::vector<int> paper_year;
  std::vector<std::string> titles;
  if (!VisitPapers(
          input.ti_path,
          [&](uint64_t paper, int py, std::string_view title) {
            const auto [it, added] =
                paper_index.emplace(paper, static_cast<uint32_t>(paper_year.size()));
            if (added) {
              paper_year.push_back(0);
              titles.emplace_back();
            }
            paper_year[it->second] = py;
            // Cut first: only the titles of listed papers are made valid UTF-8.
            titles[it->second] = title.substr(0, limits.title_bytes + 4);
            if (py > 0) {
              ++page->papers_per_year[py];
              page->newest_citing_year = std::max(page->newest_citing_year, py);
            }
          },
          error)) {
    return false;
  }

  if (!page->works.empty()) {
    // The papers listed go to the most cited works first, each up to its own limit.
    std::vector<size_t> quota(page->works.size(), 0);
    size_t left = limits.citing_total;
    for (size_t w = 0; w < page->works.size(); ++w) {
      quota[w] = std::min<size_t>({page->works[w].ncr, limits.citing_per_work, left});
      left -= quota[w];
    }
    std::string key;
    // The citing years come from the papers read above, found by their number.
    const CitingYears no_years;
    if (!VisitCitedPapers(
            input.cr_path, no_years,
            [&](int rpy, std::string_view text, int, std::string_view nr) {
              const uint64_t number = PaperOrdinal(nr).value_or(0);
              if (rpy == 0) return;
              key_of(rpy, text, &key);
              auto it = by_text.find(key);
              if (it == by_text.end()) {
                // The files hold the text as valid UTF-8, without control characters.
                const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
                  return static_cast<unsigned char>(c) >= 0x20 &&
                         static_cast<unsigned char>(c) < 0x80;
                });
                if (plain) return;
                const std::string valid = ValidUtf8(text);
                if (valid == text) return;
                key_of(rpy, valid, &key);
                it = by_text.find(key);
                if (it == by_text.end()) return;
              }
              PageWork& work = page->works[it->second.work];
              const auto paper = paper_index.find(number);
              if (paper == paper_index.end()) return;  // no paper of ti
              const int py = paper_year[paper->second];
              if (py > 0) ++work.by_citing_year[py];
              if (work.citing.size() < quota[it->second.work]) {
                work.citing.emplace_back(number, it->second.member);
              }
            },
            error)) {
      return false;
    }
  }
  for (const PageWork& work : page->works) {
    for (const auto& [number, member] : work.citing) {
      if (page->papers.count(number) > 0) continue;
      const uint32_t paper = paper_index.at(number);
      page->papers.emplace(
          number,
          std::make_pair(paper_year[paper], CutText(ValidUtf8(titles[paper]), limits.title_bytes)));
    }
  }
  return true;
}

}  // namespace refyears::report
