// How fast the table engine appends rows to the staging table `data`: one
// million rows through DBAPPEND and two field writes each, and the same through
// the whole-record append the staging load uses. Prints rows per second.
//
//   append_bench [rows]     (run in a scratch folder; it writes data.dbf)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "storage/layouts.h"
#include "storage/workareas.h"

namespace {

using bench::Seconds;

}  // namespace

int main(int argc, char** argv) {
  using namespace refyears;
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string text(200, 'x');

  DBSELECTAREA(1);
  DefineTable("data", DataLayout(), StructureStart::kRecreate);
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < rows; ++i) {
    DBAPPEND();
    FieldPut("pointer", "AB  - ");
    FieldPut("field", text);
  }
  DBCLOSEALL();
  const double by_field = Seconds(start);

  DBSELECTAREA(1);
  DefineTable("data", DataLayout(), StructureStart::kRecreate);
  const std::string record = "AB  - " + text;
  start = std::chrono::steady_clock::now();
  for (long i = 0; i < rows; ++i) CurrentTable()->AppendRecord(record);
  DBCLOSEALL();
  const double by_record = Seconds(start);

  const double megabytes = rows * 1006.0 / (1 << 20);
  std::printf("append_bench: %ld rows of 1006 bytes (%.0f MiB)\n", rows, megabytes);
  std::printf("  DBAPPEND + 2 field writes: %.2f s, %.0f rows/s, %.0f MiB/s\n", by_field,
              rows / by_field, megabytes / by_field);
  std::printf("  whole-record append:       %.2f s, %.0f rows/s, %.0f MiB/s\n", by_record,
              rows / by_record, megabytes / by_record);
  return 0;
}
