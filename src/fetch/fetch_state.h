// What a fetch has done, kept in the file "fetch-state" of its folder so that
// a fetch stopped at any point goes on where it stopped. The state is written
// after the works of a call are on the disk, under a temporary name that then
// takes over the name: the files are never longer in the state than on the
// disk, and bytes beyond the length the state gives (a call cut by a kill)
// are dropped when the fetch goes on.
//
//   refyears-fetch state 1
//   query filter:publication_year:2020
//   phase citing | cited | done
//   cursor IlsxMDAu…        the next page of citing works ("*": the first)
//   citing_calls 7          calls of the citing works done (pages or batches)
//   citing_count 1234       the works the query finds (meta.count), -1 unknown
//   per_page 100
//   works 700  works_bytes 1234567  citing_missing 0
//   cited_ids 4213          distinct cited works, known once the citing works are in
//   cited_calls 12  cited 1200  cited_bytes 345678  cited_missing 3
//
// Text values (query, cursor) are percent-encoded, so each stays on its line.
#pragma once

#include <cstdint>
#include <string>

namespace refyears::fetch {

inline constexpr char kStateFile[] = "fetch-state";
inline constexpr char kWorksFile[] = "works.jsonl";
inline constexpr char kCitedFile[] = "cited.jsonl";

struct FetchState {
  enum class Phase { kCiting, kCited, kDone };
  std::string query;
  Phase phase = Phase::kCiting;
  std::string cursor = "*";
  uint64_t citing_calls = 0;
  int64_t citing_count = -1;
  int64_t per_page = 0;
  uint64_t works = 0, works_bytes = 0, citing_missing = 0;
  uint64_t cited_ids = 0;
  uint64_t cited_calls = 0, cited = 0, cited_bytes = 0, cited_missing = 0;
};

// False with `error` when the file is not a state this program wrote.
bool ReadState(const std::string& path, FetchState& state, std::string& error);
// Writes `path`.tmp, syncs it and renames it to `path`; false with `error`.
bool WriteState(const std::string& path, const FetchState& state, std::string& error);

}  // namespace refyears::fetch
