#include "report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/escape.h"

namespace refyears::report {

namespace {

constexpr char kFont[] = "DejaVu Sans, Helvetica, Arial, sans-serif";
constexpr char kBarColour[] = "#4f7cac";
constexpr char kLineColour[] = "#c0392b";
constexpr char kPeakColour[] = "#1a1a1a";

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::abs(v) < 0.05 ? 0.0 : v);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

std::string Open(const SvgOptions& o, double width, double height, const std::string& id,
                 const std::string& label) {
  std::string out;
  if (o.standalone) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\"";
  if (!id.empty()) out += " id=\"" + id + "\"";
  out += " viewBox=\"0 0 " + Num(width) + " " + Num(height) + "\"";
  if (o.standalone) out += " width=\"" + Num(width) + "\" height=\"" + Num(height) + "\"";
  out += " role=\"img\" aria-label=\"" + EscapeMarkup(label) + "\" font-family=\"" + kFont +
         "\" font-size=\"12\">\n";
  if (o.standalone) {
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  }
  return out;
}

// The step in years between year labels so that labels stand `min_gap` apart.
int YearStep(double per_year, double min_gap) {
  static const int kSteps[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000};
  for (int step : kSteps) {
    if (per_year * step >= min_gap) return step;
  }
  return 10000;
}

std::string Text(double x, double y, const std::string& text, const char* anchor,
                 const std::string& extra = "") {
  return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor + "\"" + extra +
         ">" + EscapeMarkup(text) + "</text>\n";
}

// Colour of a heat value 0..1: blue (the lowest ranks) through near white (the
// middle, where the many equal deviations of quiet years meet) to red (the
// highest ranks); readable in grey on paper too.
std::string Heat(double t) {
  static const double kStops[][3] = {
      {33, 102, 172}, {146, 197, 222}, {247, 247, 247}, {244, 165, 130}, {178, 24, 43}};
  t = std::clamp(t, 0.0, 1.0) * 4;
  const int i = std::min(3, static_cast<int>(t));
  const double f = t - i;
  char text[8];
  std::snprintf(
      text, sizeof text, "#%02x%02x%02x",
      static_cast<int>(std::lround(kStops[i][0] + f * (kStops[i + 1][0] - kStops[i][0]))),
      static_cast<int>(std::lround(kStops[i][1] + f * (kStops[i + 1][1] - kStops[i][1]))),
      static_cast<int>(std::lround(kStops[i][2] + f * (kStops[i + 1][2] - kStops[i][2]))));
  return text;
}

}  // namespace

double NiceStep(double span, int ticks) {
  if (!(span > 0)) return 1;
  const double raw = span / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return std::max(1.0, m * power);
  }
  return std::max(1.0, 10 * power);
}

std::string SpectrogramSvg(const ReportData& data, const SvgOptions& o) {
  constexpr double kWidth = 960, kHeight = 420;
  constexpr double kLeft = 70, kRight = 20, kTop = 40, kBottom = 64;
  const double pw = kWidth - kLeft - kRight, ph = kHeight - kTop - kBottom;

  std::vector<size_t> rows;  // series rows of the range
  for (size_t k = 0; k < data.series.size(); ++k) {
    if (data.series[k].in_range) rows.push_back(k);
  }
  std::string out = Open(o, kWidth, kHeight, o.interactive ? "spectrogram" : "",
                         "Spectrogram: cited references per reference publication year");
  if (rows.empty()) {
    out += Text(kWidth / 2, kHeight / 2, "No cited year in the range", "middle");
    return out + "</svg>\n";
  }
  double high = 1, low = 0;
  for (size_t k : rows) {
    const YearRow& r = data.series[k];
    high = std::max(high, static_cast<double>(r.ncr));
    if (r.deviation) {
      high = std::max(high, static_cast<double>(*r.deviation));
      low = std::min(low, static_cast<double>(*r.deviation));
    }
  }
  const double step = NiceStep(high - low, 8);
  high = std::ceil(high / step) * step;
  low = std::floor(low / step) * step;
  auto y_of = [&](double v) { return kTop + ph * (high - v) / (high - low); };
  const double per_year = pw / static_cast<double>(rows.size());
  auto x_of = [&](size_t i) { return kLeft + per_year * static_cast<double>(i); };

  // Grid and the count axis.
  out += "<g class=\"grid\" stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
  for (double v = low; v <= high + step / 2; v += step) {
    out += "<line x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + pw) + "\" y1=\"" + Num(y_of(v)) +
           "\" y2=\"" + Num(y_of(v)) + "\"/>\n";
  }
  out += "</g>\n<g class=\"y-axis\" fill=\"#333\">\n";
  for (double v = low; v <= high + step / 2; v += step) {
    out += Text(kLeft - 8, y_of(v) + 4, Num(v), "end");
  }
  out += Text(18, kTop + ph / 2, "Cited references", "middle",
              " transform=\"rotate(-90 18 " + Num(kTop + ph / 2) + ")\"");
  out += "</g>\n";

  // Bars, one per year of the range.
  const double gap = per_year >= 4 ? per_year * 0.18 : 0;
  out += "<g class=\"bars\" fill=\"" + std::string(kBarColour) + "\">\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const YearRow& r = data.series[rows[i]];
    const double top = y_of(static_cast<double>(r.ncr)), base = y_of(0);
    std::string bar = "<rect class=\"bar\" x=\"" + Num(x_of(i) + gap / 2) + "\" y=\"" + Num(top) +
                      "\" width=\"" + Num(std::max(0.5, per_year - gap)) + "\" height=\"" +
                      Num(base - top) + "\"";
    const std::string title = std::to_string(r.year) + ": " + std::to_string(r.ncr) +
                              " cited references" +
                              (r.deviation ? ", deviation " + std::to_string(*r.deviation) : "");
    if (o.interactive) {
      out += "<g class=\"yr\" data-year=\"" + std::to_string(r.year) +
             "\" tabindex=\"0\" role=\"button\" aria-label=\"" + EscapeMarkup(title) + "\">";
      out += "<rect class=\"hit\" x=\"" + Num(x_of(i)) + "\" y=\"" + Num(kTop) + "\" width=\"" +
             Num(per_year) + "\" height=\"" + Num(ph) + "\" fill=\"transparent\"/>";
      out += bar + "/></g>\n";
    } else {
      out += bar + "><title>" + EscapeMarkup(title) + "</title></rect>\n";
    }
  }
  out += "</g>\n";

  // Zero line and the deviation line, broken where a year has no deviation.
  out += "<line x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + pw) + "\" y1=\"" + Num(y_of(0)) +
         "\" y2=\"" + Num(y_of(0)) + "\" stroke=\"#555\" stroke-width=\"1\"/>\n";
  std::string path;
  bool drawing = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const YearRow& r = data.series[rows[i]];
    if (!r.deviation) {
      drawing = false;
      continue;
    }
    path += (drawing ? " L" : " M") + Num(x_of(i) + per_year / 2) + " " +
            Num(y_of(static_cast<double>(*r.deviation)));
    drawing = true;
  }
  if (!path.empty()) {
    out += "<path class=\"deviation\" d=\"" + path.substr(1) + "\" fill=\"none\" stroke=\"" +
           kLineColour + "\" stroke-width=\"1.6\" stroke-linejoin=\"round\"/>\n";
  }

  // Peaks: a marker above the bar, the year over the strongest ten.
  out += "<g class=\"peaks\" fill=\"" + std::string(kPeakColour) + "\">\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const LocalMaximum* m = data.MaximumAt(rows[i]);
    if (m == nullptr || !m->peak) continue;
    const YearRow& r = data.series[rows[i]];
    const double cx = x_of(i) + per_year / 2;
    const double top =
        std::min(y_of(static_cast<double>(r.ncr)), y_of(static_cast<double>(*r.deviation))) - 5;
    out += "<path class=\"peak\" data-year=\"" + std::to_string(r.year) + "\" d=\"M" + Num(cx - 4) +
           " " + Num(top - 7) + " L" + Num(cx + 4) + " " + Num(top - 7) + " L" + Num(cx) + " " +
           Num(top) + " Z\"/>\n";
    if (m->top10) out += Text(cx, top - 11, std::to_string(r.year), "middle", " font-size=\"11\"");
  }
  out += "</g>\n";

  // The year axis.
  const int year_step = YearStep(per_year, 42);
  out += "<g class=\"x-axis\" fill=\"#333\">\n";
  out += "<line x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + pw) + "\" y1=\"" + Num(kTop + ph) +
         "\" y2=\"" + Num(kTop + ph) + "\" stroke=\"#333\"/>\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const int year = data.series[rows[i]].year;
    if (year % year_step != 0) continue;
    const double cx = x_of(i) + per_year / 2;
    out += "<line x1=\"" + Num(cx) + "\" x2=\"" + Num(cx) + "\" y1=\"" + Num(kTop + ph) +
           "\" y2=\"" + Num(kTop + ph + 5) + "\" stroke=\"#333\"/>\n";
    out += Text(cx, kTop + ph + 19, std::to_string(year), "middle");
  }
  out += Text(kLeft + pw / 2, kHeight - 22, "Reference publication year", "middle");
  out += "</g>\n";

  // Legend.
  const double ly = 18;
  out += "<g class=\"legend\" fill=\"#333\">\n";
  out += "<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(ly - 9) +
         "\" width=\"14\" height=\"10\" fill=\"" + kBarColour + "\"/>" +
         Text(kLeft + 20, ly, "Cited references (NCR)", "start");
  out += "<line x1=\"" + Num(kLeft + 190) + "\" x2=\"" + Num(kLeft + 210) + "\" y1=\"" +
         Num(ly - 4) + "\" y2=\"" + Num(ly - 4) + "\" stroke=\"" + kLineColour +
         "\" stroke-width=\"2\"/>" +
         Text(kLeft + 216, ly, "Deviation from the five-year median", "start");
  out += "<path d=\"M" + Num(kLeft + 452) + " " + Num(ly - 9) + " L" + Num(kLeft + 460) + " " +
         Num(ly - 9) + " L" + Num(kLeft + 456) + " " + Num(ly - 2) + " Z\" fill=\"" + kPeakColour +
         "\"/>" + Text(kLeft + 466, ly, "Peak year", "start");
  out += "</g>\n";
  return out + "</svg>\n";
}

std::string HeatMapSvg(const ReportData& data, const SvgOptions& o) {
  std::vector<int> years;
  for (const YearRow& r : data.series) {
    if (r.in_range) years.push_back(r.year);
  }
  const size_t nrows = data.multi.size();
  constexpr double kLeft = 56, kTop = 12, kRight = 20, kBottom = 70, kPlotWidth = 884;
  const double cw = years.empty() ? 1 : kPlotWidth / static_cast<double>(years.size());
  const double ch = nrows <= 40 ? 14 : std::max(3.0, 560.0 / static_cast<double>(nrows));
  const double width = kLeft + kPlotWidth + kRight;
  const double height = kTop + ch * static_cast<double>(nrows) + kBottom;
  std::string out = Open(o, width, height, o.interactive ? "heatmap" : "",
                         "Multi-RPYS heat map: citing year by cited year");
  if (nrows == 0 || years.empty()) {
    out += Text(width / 2, height / 2, "No citing year with a publication year", "middle");
    return out + "</svg>\n";
  }
  // Per-cell titles only while the page stays small.
  const bool titles = nrows * years.size() <= 40000;
  const int row_step = ch >= 12 ? 1 : static_cast<int>(std::ceil(12 / ch));
  for (size_t r = 0; r < nrows; ++r) {
    const MultiRow& row = data.multi[r];
    const double y = kTop + ch * static_cast<double>(r);
    out += "<g class=\"hrow\" data-py=\"" + std::to_string(row.py) + "\">";
    if (r % row_step == 0) {
      out += "<text x=\"" + Num(kLeft - 6) + "\" y=\"" + Num(y + ch / 2 + 4) +
             "\" text-anchor=\"end\" fill=\"#333\">" + std::to_string(row.py) + "</text>";
    }
    for (size_t c = 0; c < row.cells.size(); ++c) {
      const MultiCell& cell = row.cells[c];
      const std::string fill = cell.rank_halves ? Heat(cell.heat) : "#eeeeee";
      out += "<rect x=\"" + Num(kLeft + cw * static_cast<double>(c)) + "\" y=\"" + Num(y) +
             "\" width=\"" + Num(cw + 0.05) + "\" height=\"" + Num(ch + 0.05) + "\" fill=\"" +
             fill + "\"";
      if (titles) {
        out += "><title>" + std::to_string(row.py) + " citing " + std::to_string(cell.rpy) + ": " +
               std::to_string(cell.ncr) + " references" +
               (cell.deviation ? ", deviation " + std::to_string(*cell.deviation) : "") +
               "</title></rect>";
      } else {
        out += "/>";
      }
    }
    out += "</g>\n";
  }
  const double base = kTop + ch * static_cast<double>(nrows);
  const int year_step = YearStep(cw, 42);
  out += "<g class=\"x-axis\" fill=\"#333\">\n";
  for (size_t c = 0; c < years.size(); ++c) {
    if (years[c] % year_step != 0) continue;
    const double cx = kLeft + cw * (static_cast<double>(c) + 0.5);
    out += "<line x1=\"" + Num(cx) + "\" x2=\"" + Num(cx) + "\" y1=\"" + Num(base) + "\" y2=\"" +
           Num(base + 5) + "\" stroke=\"#333\"/>\n";
    out += Text(cx, base + 18, std::to_string(years[c]), "middle");
  }
  out += Text(kLeft + kPlotWidth / 2, base + 38, "Reference publication year (cited)", "middle");
  // Colour key.
  const double kx = kLeft, ky = base + 50;
  for (int i = 0; i < 5; ++i) {
    out += "<rect x=\"" + Num(kx + 30 + i * 22) + "\" y=\"" + Num(ky) +
           "\" width=\"22\" height=\"10\" fill=\"" + Heat(i / 4.0) + "\"/>";
  }
  out += Text(kx + 24, ky + 9, "low", "end", " font-size=\"11\"");
  out += Text(kx + 146, ky + 9, "high rank of the deviation within the citing year", "start",
              " font-size=\"11\"");
  out += "</g>\n";
  return out + "</svg>\n";
}

}  // namespace refyears::report
