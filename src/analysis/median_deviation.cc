#include "analysis/median_deviation.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/error.h"
#include "base/number.h"
#include "storage/layouts.h"
#include "storage/workareas.h"

namespace refyears {

void MedianDeviation(CallSite caller) {
  CallLevel level("MedianDeviation", caller);
  // The five counts of the current window, sorted in place in each pass.
  std::array<Number, 5> AMEDIAN{};

  // Load: the year series appended to `median` by field name; `median` and
  // `quantile` stay blank.
  DBSELECTAREA(area::kWork);
  DBUSEAREA("median");
  DBAPP("rpys");

  // Window pass: each pass starts at the window's first row and settles the
  // row two below it. A skip past the last row stands at the end, where
  // `rpys` reads 0, so windows reaching past the series are filled with zeros.
  // The first two rows are never the middle of a window and stay blank.
  DBGOTOP();
  while (!EOF_()) {
    AMEDIAN[0] = FieldNumber("rpys");
    const int64_t VRECNO = RECNO();
    for (size_t i = 1; i < AMEDIAN.size(); ++i) {
      DBSKIP(1);
      AMEDIAN[i] = FieldNumber("rpys");
    }
    std::sort(AMEDIAN.begin(), AMEDIAN.end());
    DBGOTO(VRECNO + 2);
    if (EOF_()) break;
    FieldPut("median", FieldNumber("rpys") - AMEDIAN[2]);
    DBGOTO(VRECNO + 1);
  }
}

}  // namespace refyears
