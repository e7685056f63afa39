/*
 * Reads the finished run's tables back and words the closing message from them. ReadRunFigures
 * opens the four tables, takes row counts and walks the two year tables; RunSummary turns those
 * figures and the range asked for into text. Both reading steps swap the global error handler for
 * one that asks nothing and put the earlier one back afterwards, so a failure here costs the
 * summary and not the run.
 */
#include "run/run_summary.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/error.h"
#include "storage/table.h"

namespace refyears {
namespace {

std::string Counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A year as typed into the form: whole, or with its decimals ("19.5").
std::string YearText(Number year) {
  if (year.is_whole()) return std::to_string(year.whole());
  char text[32];
  std::snprintf(text, sizeof text, "%g", year.value());
  return text;
}

std::string SpanText(YearSpan span) {
  return std::to_string(span.first) + " to " + std::to_string(span.last);
}

// Opens a table of the run for reading; a table that cannot be opened (gone,
// held by another program) gives none, and no question is asked.
std::unique_ptr<Table> OpenQuietly(const char* name) {
  // An error that allows a default takes it; any other becomes a QuitRun, caught below, which
  // leaves the pointer null.
  ErrorHandler previous = SetErrorHandler(
      [](const Error& e) { return e.can_default ? Choice::kDefault : Choice::kQuit; });
  std::unique_ptr<Table> table;
  try {
    table = Table::Open(name);
  } catch (const QuitRun&) {
  }
  SetErrorHandler(std::move(previous));
  return table;
}

// The first and last value of the numeric field `year`, and the sum of
// `count` when given, over every row.
bool WalkYears(Table& table, const char* year, const char* count, std::optional<YearSpan>* span,
               uint64_t* sum) {
  // The count field is looked up just when a name is given. `count` and `sum` must be given
  // together or both be null, or the loop would read field -1.
  const int year_field = table.FieldIndex(year);
  const int count_field = count == nullptr ? -1 : table.FieldIndex(count);
  if (year_field < 0 || (count != nullptr && count_field < 0)) return false;
  for (table.GoTop(); !table.Eof(); table.Skip(1)) {
    const int64_t y = table.GetNumber(year_field).whole();
    // The first row sets both ends, so an empty table leaves the span without a value. Rows 1990,
    // 1985 and 2001 need no order and give 1985 to 2001.
    if (!*span) *span = YearSpan{y, y};
    if (y < (*span)->first) (*span)->first = y;
    if (y > (*span)->last) (*span)->last = y;
    if (sum != nullptr) *sum += static_cast<uint64_t>(table.GetNumber(count_field).whole());
  }
  return true;
}

}  // namespace

std::optional<RunFigures> ReadRunFigures() {
  RunFigures figures;
  auto ti = OpenQuietly("ti.dbf");
  auto cr = OpenQuietly("cr.dbf");
  auto rpys = OpenQuietly("rpys.dbf");
  auto median = OpenQuietly("median.dbf");
  // One table that fails to open is enough to give up the whole summary.
  if (!ti || !cr || !rpys || !median) return std::nullopt;
  figures.papers = ti->RecCount();
  figures.references = cr->RecCount();
  figures.range_years = median->RecCount();
  // Stricter than the handler used for opening: every error quits, so a failed read gives no
  // figures instead of sums that lack some rows.
  ErrorHandler previous = SetErrorHandler([](const Error&) { return Choice::kQuit; });
  bool read = false;
  try {
    read = WalkYears(*rpys, "RPY", "RPYS", &figures.series, &figures.with_year) &&
           WalkYears(*median, "RPY", nullptr, &figures.range_found, nullptr);
  } catch (const QuitRun&) {
  }
  SetErrorHandler(std::move(previous));
  if (!read) return std::nullopt;
  return figures;
}

std::string RunSummary(const RunFigures& figures, const YearRange& asked) {
  // The counts are unsigned, so the subtraction is guarded: with more counted years than
  // references it would wrap round to a huge number.
  const uint64_t without_year =
      figures.references > figures.with_year ? figures.references - figures.with_year : 0;
  std::string text = "refyears: " + Counted(figures.papers, "paper", "papers") + ", " +
                     Counted(figures.references, "cited reference", "cited references") + " (" +
                     std::to_string(figures.with_year) + " with a year, " +
                     std::to_string(without_year) + " without)\n";
  if (!figures.series) {
    text +=
        "refyears: no cited reference has a year, so the year tables are empty; an export\n"
        "  made without its References field has none (refyears-convert reads the Scopus\n"
        "  CSV exports that have them)\n";
    return text;
  }
  const YearSpan series = *figures.series;
  const std::string range = YearText(asked.BYEAR) + " to " + YearText(asked.EYEAR);
  // Both ends count: 1900 to 2020 is 121 years. This is the width of the span, not the number of
  // years that have a row.
  text += "refyears: cited years " + SpanText(series) + " (" +
          Counted(static_cast<uint64_t>(series.last - series.first + 1), "year", "years") +
          "); range " + range + ": ";
  if (figures.range_years == 0 || !figures.range_found) {
    text += "no year\n";
    // An empty range has two causes with different advice: asking for 2000 to 1990 is a reversed
    // order, while 1700 to 1750 in a series that starts in 1800 misses the data.
    text += asked.BYEAR > asked.EYEAR
                ? "refyears: its first year is after its last; run again with the earlier first\n"
                : "refyears: no cited year lies in it; run again with a range within " +
                      SpanText(series) + "\n";
    return text;
  }
  text += Counted(figures.range_years, "year", "years");
  const YearSpan found = *figures.range_found;
  // The years found are added when they differ from those asked for: 0 to 2024 over data from 1900
  // to 2020 ends in ", 1900 to 2020".
  if (!(asked.BYEAR == Number(found.first) && asked.EYEAR == Number(found.last))) {
    text += ", " + SpanText(found);
  }
  text += "\nrefyears: next: refyears-report (the spectrogram, its peaks, report/index.html)\n";
  return text;
}

bool ExportMissing() {
  struct stat info;
  // Other failures, such as a folder that may not be searched, do not count as a missing export,
  // so the run goes ahead and meets them itself.
  return stat("scopus.ris", &info) != 0 && errno == ENOENT;
}

std::string MissingExportMessage(const std::string& folder) {
  return "refyears: no scopus.ris in " + folder +
         ": nothing was imported and the tables are empty.\n"
         "  refyears reads a Scopus export in RIS format under that name; bring any other\n"
         "  export (Scopus CSV, current Scopus RIS, Web of Science) into that form with\n"
         "  refyears-convert EXPORT, then run refyears again.\n";
}

}  // namespace refyears
