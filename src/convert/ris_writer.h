// Writes papers in the classic Scopus RIS form that refyears reads: tags in
// the classic order (TY first, TI next, ..., ER last), one AU per author, one
// AD per address, one KW per keyword, the notes as separate N1 lines, and
// "N1  - References: " followed by one cited reference per line.
#pragma once

#include <string>

#include "convert/paper.h"

namespace refyears::convert {

// The largest citation count the run's paper table holds (five digits).
inline constexpr long kMaxCitedBy = 99999;

// Appends the text of the paper's record to `out`. What had to be changed on
// the way (a phrase of the run's notes defused, a count left out) is added to
// `paper.changes`. Touches nothing but the paper and `out`, so that it can run
// on any thread.
void AppendRecord(Paper& paper, std::string& out);

}  // namespace refyears::convert
