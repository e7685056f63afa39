#include "report/html_page.h"

#include <cstdio>

#include "report/escape.h"
#include "report/sha256.h"
#include "report/svg_chart.h"

namespace refyears::report {

const char kPageScript[] = R"JS(
(function () {
  var panel = document.getElementById('details');
  var years = Array.prototype.slice.call(document.querySelectorAll('#spectrogram .yr'));
  var current = null;
  function show(g) {
    if (current) current.classList.remove('active');
    current = g;
    g.classList.add('active');
    var t = document.getElementById('year-' + g.getAttribute('data-year'));
    panel.replaceChildren();
    if (t) panel.appendChild(t.content.cloneNode(true));
  }
  years.forEach(function (g, i) {
    g.addEventListener('mouseenter', function () { show(g); });
    g.addEventListener('focus', function () { show(g); });
    g.addEventListener('keydown', function (e) {
      var j = -1;
      if (e.key === 'ArrowRight') j = i + 1;
      if (e.key === 'ArrowLeft') j = i - 1;
      if (e.key === 'Home') j = 0;
      if (e.key === 'End') j = years.length - 1;
      if (j >= 0 && j < years.length) { years[j].focus(); e.preventDefault(); }
    });
  });
})();
)JS";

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

constexpr char kStyle[] = R"CSS(
:root { color-scheme: light; }
body { font-family: "DejaVu Sans", "Segoe UI", Helvetica, Arial, sans-serif; color: #1a1a1a;
  background: #fff; margin: 0; line-height: 1.45; }
main { max-width: 1000px; margin: 0 auto; padding: 24px 28px 48px; }
h1 { font-size: 1.6rem; margin: 0 0 4px; }
h2 { font-size: 1.2rem; margin: 32px 0 8px; border-bottom: 1px solid #ddd; padding-bottom: 4px; }
h3 { font-size: 1rem; margin: 0 0 6px; }
.lead { color: #555; margin: 0 0 16px; }
dl.summary { display: grid; grid-template-columns: repeat(4, auto); gap: 4px 18px; margin: 0;
  justify-content: start; }
dl.summary dt { color: #555; } dl.summary dd { margin: 0; font-weight: 600; }
figure { margin: 12px 0; } svg { width: 100%; height: auto; display: block; }
figcaption { color: #555; font-size: 0.9rem; }
.yr { cursor: pointer; outline: none; }
.yr:hover .bar, .yr:focus .bar, .yr.active .bar { fill: #1f4e79; }
.yr:focus .hit { stroke: #1f4e79; stroke-width: 1.5; }
#details { min-height: 9em; border: 1px solid #ddd; border-radius: 6px; padding: 10px 14px;
  background: #fafafa; }
#details ol, td ol { margin: 4px 0 0; padding-left: 1.4em; }
#details li, td li { margin: 2px 0; }
.n { font-variant-numeric: tabular-nums; white-space: nowrap; color: #333; }
table { border-collapse: collapse; width: 100%; font-size: 0.92rem; }
th, td { text-align: left; vertical-align: top; padding: 6px 8px; border-bottom: 1px solid #e3e3e3; }
th { background: #f2f2f2; } td.num, th.num { text-align: right; }
.rule { font-size: 0.92rem; color: #333; }
ul.files { columns: 2; font-size: 0.92rem; }
code { font-size: 0.9em; }
@media print {
  @page { size: A4; margin: 14mm; }
  main { max-width: none; padding: 0; }
  #details, .hint { display: none; }
  h2 { break-after: avoid; } figure, tr { break-inside: avoid; }
}
)CSS";

std::string Num(uint64_t n) {
  // Thousands apart with a thin blank, for reading.
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u2009";
    out += digits[i];
  }
  return out;
}

std::string Signed(int64_t v) {
  return (v > 0 ? "+" : v < 0 ? "\u2212" : "") + std::to_string(v < 0 ? -v : v);
}

std::string Percent(uint64_t part, uint64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%",
                whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

std::string WorksList(const ReportData& data, int year, uint64_t year_ncr) {
  const auto it = data.top_works.find(year);
  if (it == data.top_works.end() || it->second.empty()) return "<p>No cited work.</p>";
  std::string out = "<ol>";
  std::string placeholders;  // not ranked: a line after the list
  for (const TopWork& w : it->second) {
    std::string line = EscapeMarkup(w.label) + " <span class=\"n\">(" + Num(w.ncr) + ", " +
                       Percent(w.ncr, year_ncr) + " of the year)</span>";
    if (w.placeholders) {
      placeholders = "<p class=\"n\">" + line + "</p>";
    } else {
      out += "<li>" + line + "</li>";
    }
  }
  return (out == "<ol>" ? std::string() : out + "</ol>") + placeholders;
}

}  // namespace

std::string ScriptHashSource() {
  const auto digest = Sha256(kPageScript);
  return "'sha256-" + Base64(digest.data(), digest.size()) + "'";
}

std::string HtmlPage(const ReportData& data) {
  const bool has_range = data.last >= data.first;
  const std::string range =
      has_range ? std::to_string(data.first) + "\u2013" + std::to_string(data.last) : "none";
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src " +
      ScriptHashSource() +
      "; base-uri 'none'; form-action 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>RPYS report " +
      range + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<main>\n";
  out += "<h1>Reference publication year spectroscopy</h1>\n";
  out += "<p class=\"lead\">Cited references per reference publication year, " + range +
         ", with each year's deviation from the median of its five-year window.</p>\n";

  // Summary.
  size_t peaks = 0;
  for (const LocalMaximum& m : data.maxima) peaks += m.peak ? 1 : 0;
  const size_t series_years = data.series.size();
  const std::string span = series_years == 0 ? "none"
                                             : std::to_string(data.series.front().year) + "\u2013" +
                                                   std::to_string(data.series.back().year);
  out += "<dl class=\"summary\">\n";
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

  // Spectrogram with the details of the year pointed at.
  out += "<h2>Spectrogram</h2>\n<figure>\n";
  out += SpectrogramSvg(data, {.standalone = false, .interactive = true});
  out +=
      "<figcaption>Bars: cited references (NCR) per year. Line: deviation from the five-year "
      "median. Triangles: peak years (the ten strongest labelled).</figcaption>\n</figure>\n";
  out +=
      "<p class=\"hint\">Point at a year, or focus the chart with Tab and move with the arrow "
      "keys, to see its count, its deviation and its most cited works.</p>\n";
  out += "<div id=\"details\" aria-live=\"polite\"><p>No year chosen yet.</p></div>\n";
  for (const YearRow& row : data.series) {
    if (!row.in_range) continue;
    out += "<template id=\"year-" + std::to_string(row.year) + "\"><h3>" +
           std::to_string(row.year) + ": " + Num(row.ncr) + " cited references, deviation " +
           (row.deviation ? Signed(*row.deviation) : "none") + "</h3>" +
           WorksList(data, row.year, row.ncr) + "</template>\n";
  }

  // Peak years.
  out += "<h2>Peak years</h2>\n";
  if (peaks == 0) {
    out += "<p>No year of the range passes the peak rule.</p>\n";
  } else {
    out +=
        "<table class=\"peaks\">\n<thead><tr><th class=\"num\">Year</th><th class=\"num\">NCR</th>"
        "<th class=\"num\">Deviation</th><th>Most cited works (citations, share of the year)"
        "</th></tr></thead>\n<tbody>\n";
    for (const LocalMaximum& m : data.maxima) {
      if (!m.peak) continue;
      const YearRow& row = data.series[m.index];
      out += "<tr data-year=\"" + std::to_string(row.year) + "\"><td class=\"num\">" +
             std::to_string(row.year) + "</td><td class=\"num\">" + Num(row.ncr) +
             "</td><td class=\"num\">" + Signed(*row.deviation) + "</td><td>" +
             WorksList(data, row.year, row.ncr) + "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
  }
  out += "<p class=\"rule\"><strong>Peak rule.</strong> " + EscapeMarkup(kPeakRule) + "</p>\n";

  // Multi-RPYS.
  out +=
      "<h2>Multi-RPYS</h2>\n<p class=\"rule\">One row per citing year: the spectrogram of "
      "that year's papers alone (the same five-year median rule, zeros beyond the end of the "
      "series), each cell coloured by the rank of its deviation within its row: red cells "
      "are the years a citing year points at most, blue the least; equal deviations share "
      "their mean rank.</p>\n<figure>\n";
  out += HeatMapSvg(data, {.standalone = false, .interactive = true});
  out += "</figure>\n";

  out += "<h2>Files</h2>\n<ul class=\"files\">\n";
  for (const char* file :
       {"rpys_series.csv", "graph.csv", "peaks.csv", "cited_works.csv", "work_members.csv",
        "multi_rpys.csv", "spectrogram.svg", "spectrogram.png"}) {
    out += "<li><a href=\"" + std::string(file) + "\">" + file + "</a></li>\n";
  }
  out += "</ul>\n</main>\n<script>" + std::string(kPageScript) + "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace refyears::report
