/*
 * Builds the whole of index.html as one string, from top to bottom. HtmlPage appends the head,
 * summary, chart, peak table, works section, heat map and file list to `out`, and ends with the
 * JSON data and the script. Small helpers above it format counts, signed deviations, shares and
 * the list of a year's works. Text from the data, such as the title and the work labels, goes
 * through EscapeMarkup where it joins the markup. The script is used twice, hashed for the policy
 * in the head and written out at the end, and both must see the same bytes.
 */
#include "report/html_page.h"

#include <cstdio>

#include "report/escape.h"
#include "report/page_assets.h"
#include "report/page_json.h"
#include "report/sha256.h"
#include "report/svg_chart.h"

namespace refyears::report {

// Plain text, not markup: HtmlPage passes it through EscapeMarkup, so a tag written here would
// show as text on the page.
const char kPeakRule[] =
    "A year of the range is a peak when its deviation from the five-year median is a local "
    "maximum (greater than the deviations of the years before and after it; a year next to one "
    "without a deviation is none, and neither is either year of a plateau of two equal maxima), "
    "lies above the upper inner fence of the non-negative deviations of the years that can have "
    "a peak (the third quartile plus 1.5 times the interquartile range, with the quartiles of "
    "R's default, type 7), rests on at least three references (a deviation of 3 or more) and is "
    "cited by at least three distinct papers. The years that can have a peak are the cited years "
    "of the range that lie more than two years before the newest citing year (younger years are "
    "not yet fully cited; --young-peaks lets them in). Peaks are ranked by their deviation. "
    "peaks.csv lists every local maximum, with flags for this rule, for the outer fence (3 times "
    "the interquartile range) and for the ten largest.";

namespace {

std::string Num(uint64_t n) {
  // Thousands apart with a narrow no-break space: "1 295" never breaks.
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where the digits left are a multiple of three: for 1295 that is at i =
    // 1, with 295 to come. The test i > 0 keeps one from the front of a number such as 123456.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u202F";
    out += digits[i];
  }
  return out;
}

// Zero gets no sign. The digits come from the absolute value, because a negative number is given
// the true minus sign U+2212 in place of the hyphen to_string would write.
std::string Signed(int64_t v) {
  return (v > 0 ? "+" : v < 0 ? "\u2212" : "") + std::to_string(v < 0 ? -v : v);
}

// One decimal place, so 1 of 8 gives 12.5%. A whole of zero gives 0.0% instead of a division by
// zero.
std::string Percent(uint64_t part, uint64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%",
                whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

// The works of one year as an ordered list, in the order top_works holds them, so the numbers the
// browser gives the items are the ranks. year_ncr is the year's count of references, the whole
// that each share is taken of.
std::string WorksList(const ReportData& data, int year, uint64_t year_ncr) {
  const auto it = data.top_works.find(year);
  if (it == data.top_works.end() || it->second.empty()) return "<p>No cited work.</p>";
  std::string out = "<ol>";
  std::string placeholders;  // not ranked: a line after the list
  for (const TopWork& w : it->second) {
    std::string line = EscapeMarkup(w.label) + " <span class=\"n\">(" + Num(w.ncr) + ", " +
                       Percent(w.ncr, year_ncr) + " of the year)</span>";
    // The placeholders' entry stays out of the <ol>, where it would take a rank from a work. It is
    // assigned, not appended, so one such line at most follows the list.
    if (w.placeholders) {
      placeholders = "<p class=\"n\">" + line + "</p>";
    } else {
      out += "<li>" + line + "</li>";
    }
  }
  // When the year had nothing but placeholders, `out` is still the bare opening tag; it is dropped
  // so that no empty list is written.
  return (out == "<ol>" ? std::string() : out + "</ol>") + placeholders;
}

}  // namespace

// The digest covers the bytes of kPageScript exactly. A browser compares it with the text between
// the script tags, so HtmlPage must write the script there with nothing added, not even a line
// break, or the browser refuses to run it.
std::string ScriptHashSource() {
  const auto digest = Sha256(kPageScript);
  return "'sha256-" + Base64(digest.data(), digest.size()) + "'";
}

std::string HtmlPage(const ReportData& data) {
  // A last year before the first stands for an empty range, which the page shows as "none".
  const bool has_range = data.last >= data.first;
  const std::string range =
      has_range ? std::to_string(data.first) + "\u2013" + std::to_string(data.last) : "none";
  const std::string title = EscapeMarkup(data.title);
  // The policy comes before the style and the scripts because a policy in a meta element does not
  // govern what precedes it.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src " +
      ScriptHashSource() +
      "; img-src 'none'; base-uri 'none'; form-action 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      title + ": RPYS report " + range + "</title>\n<style>" + kPageStyle +
      "</style>\n</head>\n<body>\n<main>\n";
  out += "<h1>" + title + "</h1>\n";

  // What the data is: the export's papers and years, the run's date.
  const auto& per_year = data.page.papers_per_year;
  // `lead` is gathered as plain text and escaped once as a whole below, so markup must not be put
  // into it.
  std::string lead = "Reference publication year spectroscopy of " + Num(data.papers) + " papers";
  // The keys are read at both ends as the first and last year of publication, which relies on
  // their ascending order; without papers per year the phrase is left out.
  if (!per_year.empty()) {
    lead += " published " + std::to_string(per_year.begin()->first) + "\u2013" +
            std::to_string(per_year.rbegin()->first);
  }
  if (!data.run_date.empty()) lead += ", from the run of " + data.run_date;
  lead += ": cited references per cited year, " + range +
          ", with each year's deviation from the median of its five-year window.";
  out += "<p class=\"lead\">" + EscapeMarkup(lead) + "</p>\n";

  // Summary.
  size_t peaks = 0;
  for (const LocalMaximum& m : data.maxima) peaks += m.peak ? 1 : 0;
  const size_t series_years = data.series.size();
  // The series has its own span, shown apart from the range used. The test for zero years comes
  // first because front() and back() need an element.
  const std::string span = series_years == 0 ? "none"
                                             : std::to_string(data.series.front().year) + "\u2013" +
                                                   std::to_string(data.series.back().year);
  out += "<dl class=\"summary\">\n";
  // Writes both strings as they stand, so a value must already be fit for markup.
  auto item = [&](const std::string& term, const std::string& value) {
    out += "<dt>" + term + "</dt><dd>" + value + "</dd>\n";
  };
  item("Papers", Num(data.papers));
  item("Cited references", Num(data.cited_rows));
  item("References without a year", Num(data.without_year));
  item("Years of the series", Num(series_years) + " (" + span + ")");
  item("Range used", range);
  item("References in the range", Num(data.RangeNcr()));
  item("Cited works in the range", Num(data.works) + " (matching: " + data.match_mode + ")");
  item("Peak years", Num(peaks));
  out += "</dl>\n";

  // The chart and its controls: the years shown, the latest years.
  const int first_year = has_range ? data.first : 0, last_year = has_range ? data.last : 0;
  out += "<h2>Spectrogram</h2>\n<div class=\"controls\">\n";
  out += "<label>Cited years from <input id=\"from\" type=\"number\" min=\"" +
         std::to_string(first_year) + "\" max=\"" + std::to_string(last_year) + "\" value=\"" +
         std::to_string(first_year) + "\"></label>\n";
  out += "<label>to <input id=\"to\" type=\"number\" min=\"" + std::to_string(first_year) +
         "\" max=\"" + std::to_string(last_year) + "\" value=\"" + std::to_string(last_year) +
         "\"></label>\n";
  out += "<button id=\"reset\" type=\"button\">Whole range</button>\n";
  if (data.latest_from > 0) {
    out += "<label><input id=\"latest\" type=\"checkbox\"> Leave out the cited years from " +
           std::to_string(data.latest_from) + " on</label>\n";
  }
  out += "</div>\n";
  if (data.latest_from > 0) {
    const int newest = data.page.newest_citing_year;
    out += "<p class=\"note\">The newest citing papers are of " + std::to_string(newest) +
           ": the cited years from " + std::to_string(data.latest_from) +
           " on (the two years before it, and later) have had little time to be cited, and "
           "their deviations mislead. The switch leaves them out of the chart, the peak years "
           "and the works table; the files keep them. Other ranges: <code>--from</code> and "
           "<code>--to</code>.</p>\n";
  }
  out += "<figure>\n<div id=\"chart\">\n";
  out += SpectrogramSvg(data, {.standalone = false, .interactive = false});
  out +=
      "</div>\n<figcaption>Above: cited references (NCR) per cited year. Below: the deviation "
      "from the five-year median, the peak years marked and labelled where there is room (every "
      "peak is in the table below).</figcaption>\n</figure>\n";
  out +=
      "<p class=\"hint\">Drag across the chart to zoom into years, or type them above. Point at "
      "a year, or focus the chart with Tab and move with the arrow keys, for its count, "
      "deviation and most cited works; click it (or press Enter) to list its works.</p>\n";
  out += "<div id=\"details\" aria-live=\"polite\"><p>No year chosen yet.</p></div>\n";

  // Peak years (the whole range here; the script redraws them for the years shown).
  out += "<h2>Peak years</h2>\n<p id=\"peak-note\" class=\"note\"></p>\n";
  out +=
      "<table class=\"peaks\">\n<thead><tr><th class=\"num\">Year</th><th class=\"num\">NCR</th>"
      "<th class=\"num\">Deviation</th><th>Most cited works (citations, share of the year)"
      "</th></tr></thead>\n<tbody id=\"peak-rows\">\n";
  // The maxima include those that fail the peak rule, and these get no row. m.index points into
  // the series, and the row's deviation is read without a test because a local maximum has one.
  for (const LocalMaximum& m : data.maxima) {
    if (!m.peak) continue;
    const YearRow& row = data.series[m.index];
    out += "<tr data-year=\"" + std::to_string(row.year) + "\"><td class=\"num\">" +
           std::to_string(row.year) + "</td><td class=\"num\">" + Num(row.ncr) +
           "</td><td class=\"num\">" + Signed(*row.deviation) + "</td><td>" +
           WorksList(data, row.year, row.ncr) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
  out += "<p class=\"rule\"><strong>Peak rule.</strong> " + EscapeMarkup(kPeakRule) + "</p>\n";

  // The works table.
  const PageWorks& page = data.page;
  // Works cited more than once are what remains without those cited once, in the range and on the
  // page. With 1000 works, 700 of them cited once, and 500 listed, 200 of them cited once, both
  // differences are 300, and the note says "every work cited more than once (300) and 200 of the
  // 700 works cited once."
  const uint64_t multi_total = page.total - page.once_total;
  const uint64_t multi_shown = page.works.size() - page.once_shown;
  out += "<h2>Cited works</h2>\n<p class=\"note\">";
  std::string note = "This page lists " + Num(page.works.size()) + " of the " + Num(page.total) +
                     " cited works of the range: ";
  if (multi_shown == multi_total) {
    note += "every work cited more than once (" + Num(multi_total) + ")";
  } else {
    note += "the " + Num(multi_shown) + " most cited of the " + Num(multi_total) +
            " works cited more than once";
  }
  // The order of the tests matters: with no work cited once, the second test would also hold (0
  // equals 0) and the note would speak of every work cited once (0).
  note += page.once_total == 0 ? "."
          : page.once_shown == page.once_total
              ? " and every work cited once (" + Num(page.once_total) + ")."
          : page.once_shown == 0 ? " and none of the " + Num(page.once_total) + " works cited once."
                                 : " and " + Num(page.once_shown) + " of the " +
                                       Num(page.once_total) + " works cited once.";
  // The reader is sent to the files only when the page lists fewer works than the range has.
  if (page.works.size() < page.total) {
    note += " cited_works.csv holds them all, and work_members.csv the texts joined into each.";
  }
  out += EscapeMarkup(note) + " Sort by a column with its heading; choose a work for its " +
         "citing papers and the texts joined into it.</p>\n";
  out +=
      "<div class=\"controls\"><label>Search <input id=\"search\" type=\"search\" "
      "placeholder=\"author, title, year\"></label><span id=\"year-filter\"></span>"
      "<button id=\"clear-year\" type=\"button\" hidden>All years shown</button></div>\n";
  out += "<section id=\"work\" hidden></section>\n";
  out +=
      "<div id=\"decisions\"><span id=\"marks\"></span><button id=\"download\" type=\"button\" "
      "disabled>Download merges.csv</button><span class=\"note\">for the next report: "
      "<code>refyears-report --merges merges.csv</code></span></div>\n";

  // The head and the body of the table are written empty here; only the frame and the pager are
  // markup of this function.
  out +=
      "<div class=\"table-wrap\"><table id=\"works\"><thead id=\"works-head\"></thead>"
      "<tbody id=\"works-body\"></tbody></table></div>\n"
      "<div class=\"pager\"><button id=\"prev\" type=\"button\">Previous</button>"
      "<span id=\"page-info\"></span><button id=\"next\" type=\"button\">Next</button></div>\n";
  // Multi-RPYS.
  out +=
      "<h2>Multi-RPYS</h2>\n<p class=\"rule\">One row per citing year (its papers in "
      "brackets): the spectrogram of that year's papers alone (the same five-year median rule, "
      "zeros beyond the end of the series), each cell coloured by the rank of its deviation "
      "within its row: red cells are the years a citing year points at most, blue the least; "
      "equal deviations share their mean rank. A cited year whose five-year window reaches into "
      "the citing year or the two years before it stays white and takes no rank: the papers of "
      "the citing year have had little time to cite the end of that window, which raises every "
      "such deviation. Rows of "
      "fewer than " +
      std::to_string(kMultiMinPapers) + " papers are greyed.</p>\n<figure>\n";
  out += HeatMapSvg(data, {.standalone = false, .interactive = true});
  out += "</figure>\n";

  out += "<h2>Files</h2>\n<ul class=\"files\">\n";
  // A fixed list, not a look into the directory. The links are relative, so they work while the
  // files lie beside the page, and the names of the pictures must match those FigureDrawing
  // writes.
  for (const char* file :
       {"rpys_series.csv", "graph.csv", "peaks.csv", "cited_works.csv", "work_members.csv",
        "multi_rpys.csv", "spectrogram.svg", "spectrogram.png", "spectrogram.pdf", "multi_rpys.svg",
        "multi_rpys.png"}) {
    // The conversion to std::string is needed because two character pointers cannot be added.
    out += "<li><a href=\"" + std::string(file) + "\">" + file + "</a></li>\n";
  }
  // The data block precedes the script, so it is already in the document when the script runs. Its
  // JSON type keeps the browser from executing it.
  out += "</ul>\n</main>\n<script type=\"application/json\" id=\"page-data\">" + PageJson(data) +
         "</script>\n<script>" + std::string(kPageScript) + "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace refyears::report
