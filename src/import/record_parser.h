// The record parser: one walk over the staging table `data` (area 1) filling
// `ti` (2), `au` (3), `cs` (4), `kw` (5) and `cr` (6).
//
// The walk starts at the first record whose `pointer` holds "TY" (the first
// paper's type line; a "- " that a shifted first line pushed into `field` is
// skipped) and visits every later record once. Each record goes through one
// ordered table of 22 tests: tag tests look for two capitals anywhere in the
// six characters of `pointer`, phrase tests for a phrase anywhere in the
// stored `field`; the first test that holds takes the record. Its value is the
// trimmed `field` joined with every continuation piece of a long line (the
// "|||" markers removed); the cursor returns to the record afterwards, so the
// continuation records are visited as records of their own.
//
// Papers are numbered 'n1', 'n2', ... from the first type line on; every row
// of the five tables carries its paper's number. A paper's `ti` row is
// appended at its "TI" line; values that a record holds before its "TI" line,
// or in a record without one, have no row to go to and are dropped. No table
// row is changed by a record other than its own.
//
// The tables stay open. Failures are the table engine's (a `tc` count of six
// digits is its data width error).
#pragma once

#include "base/error.h"
#include "import/parallel_load.h"
#include "import/staging_load.h"

namespace refyears {

void ParseRecords(CallSite caller = CallSite::Here());
// The same walk, reading the records from the cleaned export where `staged`
// is the whole load of the staging table as it stands (same result, fewer
// bytes read).
void ParseRecords(const StagedText& staged, CallSite caller = CallSite::Here());
// The same walk, beside the load when it still runs (see parallel_load.h);
// the load has ended when it returns, and `state` tells what it left.
void ParseRecords(StagingState& state, CallSite caller = CallSite::Here());

}  // namespace refyears
