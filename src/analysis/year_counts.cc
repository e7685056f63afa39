#include "analysis/year_counts.h"

#include <cstdint>
#include <map>
#include <string>

#include "base/error.h"
#include "base/number.h"
#include "base/text.h"
#include "storage/layouts.h"
#include "storage/ntx.h"
#include "storage/table.h"
#include "storage/workareas.h"

namespace refyears {
namespace {

// One row of `rpys2` (in the counts area) for a counted year; the work area is
// current again after.
void AppendCount(Number VRPY, int64_t N) {
  DBSELECTAREA(area::kCounts);
  DBAPPEND();
  FieldPut("rpy", VRPY);
  FieldPut("rpys", N);
  DBSELECTAREA(area::kWork);
}

// Counts the rows of `cr` per year by walking the keys of its "rpy" index:
// equal keys stand together, in ascending order, so each run of one key is the
// count of one year. The keys are a few bytes each and lie in page order,
// where reading the rows in index order would jump all over a large file.
// Rows without a year (key 0) are counted nowhere.
void CountByIndexKeys(NtxIndex& index, CallSite where = CallSite::Here()) {
  NoteCall(where);
  bool more = index.First();
  while (more) {
    const std::string key = index.Key();
    int64_t N = 0;
    while (more && index.Key() == key) {
      ++N;
      more = index.Next();
    }
    const Number VRPY = DecodeNumericKey(key);
    if (VRPY != 0) AppendCount(VRPY, N);
  }
}

// The same counts when `cr` has no index (its creation was passed over in the
// error box): one pass in record order, years gathered in ascending order.
// There are at most 10,000 distinct years, so the map stays small.
void CountByRecords(CallSite where = CallSite::Here()) {
  NoteCall(where);
  std::map<int64_t, int64_t> counts;
  for (DBGOTOP(); !EOF_(); DBSKIP(1)) {
    const Number VRPY = FieldNumber("rpy");
    if (VRPY != 0) ++counts[VRPY.whole()];
  }
  for (const auto& [year, N] : counts) AppendCount(Number(year), N);
}

}  // namespace

void CountYears(CallSite caller) {
  CallLevel level("CountYears", caller);
  // Step 1: `cr` in the work area, ordered by year.
  DBSELECTAREA(area::kWork);
  DBUSEAREA("cr");
  DBCREATEINDEX("rpy", "rpy");

  // Step 2: `rpys2` and `median` defined in the counts area; `rpys2` left open there.
  DBSELECTAREA(area::kCounts);
  DefineTable("rpys2", Rpys2Layout(), StructureStart::kRecreate);
  DefineTable("median", MedianExtra(), StructureStart::kKeep);
  DBUSEAREA("rpys2");
  DBSELECTAREA(area::kWork);

  // Step 3: one row of `rpys2` per cited year, appended in ascending order.
  Table* cr = CurrentTable();
  if (cr != nullptr && cr->index() != nullptr) {
    CountByIndexKeys(*cr->index());
  } else {
    CountByRecords();
  }

  // Step 4: the missing years appended under "rpy2". A row appended and filled
  // enters the index when it is left, so the skip from it lands on the counted
  // year that was current before the append, until VBEGIN reaches that year
  // and the skip moves on.
  DBSELECTAREA(area::kCounts);
  DBCREATEINDEX("rpy2", "rpy");
  Number VBEGIN = Number(INT(FieldNumber("rpy") / 100)) * 100;
  while (!EOF_()) {
    if (FieldNumber("rpy") != VBEGIN) {
      DBAPPEND();
      FieldPut("rpy", VBEGIN);
      FieldPut("rpys", 0);
    }
    VBEGIN = VBEGIN + 1;
    DBSKIP(1);
  }

  // Step 5: the series in year order.
  DBCOPY("rpys");
  DBCLOSEALL();
}

}  // namespace refyears
