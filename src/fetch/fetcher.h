// The fetch: the citing works (pages of a filter or search, or batches of the
// IDs of a file), then the records of every work they cite, in batches of up
// to 100 IDs, into DIR/works.jsonl and DIR/cited.jsonl. Each call's works are
// on the disk before the state counts them, so a fetch stopped anywhere goes
// on where it stopped when the same command runs again.
#pragma once

#include <ostream>
#include <string>

#include "fetch/options.h"

namespace refyears::fetch {

// Returns the exit code: 0 the fetch is complete, 1 it failed or stopped
// (what remains is said and kept). `api_key` may be empty; it is sent and
// never shown. `terminal`: standard error is a terminal (progress shown).
int Fetch(const Options& options, const std::string& api_key, bool terminal, std::ostream& err);

}  // namespace refyears::fetch
