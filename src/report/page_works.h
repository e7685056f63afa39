// The cited works the page shows, read back from cited_works.csv and
// work_members.csv once the pass over cr has written them: every column the
// report wrote, so that the page's table shows whatever cited_works.csv holds.
// A second pass over cr gives each shown work its citations per citing year and
// its first citing papers; ti gives their titles.
//
// The page holds every work cited more than once and as many once-cited works
// as the limits allow, the most cited first; cited_works.csv keeps them all.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace refyears::report {

struct PageWorkLimits {
  // Together about 10 MB of data at most, so that the page opens within a
  // few seconds and a browser holds it in some 30 MB.
  size_t works = 20000;          // works on the page
  size_t citing_per_work = 300;  // citing papers listed per work
  size_t citing_total = 20000;   // over all works, the most cited first
  size_t members_per_work = 40;  // joined texts listed per work
  size_t members_total = 15000;  // joined texts listed over all works
  size_t title_bytes = 140;      // a listed paper's title, cut at a character
};

struct PageMember {
  std::string text;
  uint64_t ncr = 0;
  std::string rule;
};

struct PageWork {
  std::vector<std::string> fields;  // its row of cited_works.csv
  int rpy = 0;
  uint64_t ncr = 0;
  uint64_t members = 0;                              // texts joined into it
  std::vector<PageMember> listed_members;            // the first of them
  std::map<int, uint64_t> by_citing_year;            // citing year -> references
  std::vector<std::pair<uint64_t, int32_t>> citing;  // paper, listed member it cites by (-1)
};

struct PageWorks {
  std::vector<std::string> columns;  // the header of cited_works.csv
  std::vector<PageWork> works;       // the most cited first, then in the file's order
  uint64_t total = 0;                // works in cited_works.csv
  uint64_t once_total = 0;           // of them cited once
  uint64_t once_shown = 0;
  std::map<uint64_t, std::pair<int, std::string>> papers;  // listed citing papers: year, title
  std::map<int, uint64_t> papers_per_year;                 // every paper of ti by its year
  int newest_citing_year = 0;
};

struct PageWorksInput {
  std::string report_dir;  // holds cited_works.csv and work_members.csv
  std::string cr_path, ti_path;
  PageWorkLimits limits;
};

bool ReadPageWorks(const PageWorksInput& input, PageWorks* page, std::string* error);

}  // namespace refyears::report
