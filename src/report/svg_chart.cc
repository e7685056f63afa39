/*
 * Draws the two charts of the report as SVG text: the spectrogram, with bars of counts above a
 * line of deviations, and the heat map, with a row per citing year. Both collect the years in
 * range, append elements to one string in painting order, so that later ones lie on top, and close
 * the svg element that Open began. Coordinates have y growing downward. When there is nothing to
 * plot, each returns a complete chart holding just a message.
 */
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

// One decimal keeps the markup short, and a trailing .0 goes: 12.04 gives 12. Values that would
// round to zero are set to 0 first, or a small negative one would end up as -0.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::abs(v) < 0.05 ? 0.0 : v);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// An axis value with its thousands apart by a narrow no-break space.
std::string Grouped(double v) {
  const std::string plain = Num(v);
  if (plain.find('.') != std::string::npos) return plain;
  const bool negative = !plain.empty() && plain[0] == '-';
  const std::string digits = negative ? plain.substr(1) : plain;
  std::string out = negative ? "\u2212" : "";
  // A separator goes in wherever a multiple of three digits is left: 1234567 has six left after
  // the 1 and three after the 4. The sign was taken off before, since it would count as a digit.
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u202F";
    out += digits[i];
  }
  return out;
}

// A standalone chart gets an XML declaration, a fixed size and a white ground; an embedded one has
// only its viewBox, so the page decides its size. The label is escaped here, while id goes in as
// given.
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
  // With 100 years on 870 units a year takes 8.7, so a gap of 40 is first reached by step 5, at
  // 43.5.
  for (int step : kSteps) {
    if (per_year * step >= min_gap) return step;
  }
  return 10000;
}

// `text` is escaped, but `extra` is put inside the tag as it is: it has to be ready-made
// attributes that begin with a space.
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
  // The stretches between the five stops are numbered 0 to 3; the cap keeps the top value in the
  // last one, with f = 1, instead of reading past the table. An input of 0.125 becomes 0.5,
  // halfway between the first two stops.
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
  // A span of 870 in 6 ticks gives raw 145 and power 100, so 2 x 100 is the first step large
  // enough. The floor of 1 keeps the steps whole, as the axes show counts.
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return std::max(1.0, m * power);
  }
  return std::max(1.0, 10 * power);
}

// Places labels greedily, the strongest wish first, each at the lowest level where it clashes with
// nothing placed so far. A label that finds no free level below the ceiling is left out, so the
// result can be shorter than `wishes`; `wish` tells which one a label belongs to.
std::vector<PlacedLabel> PlacePeakLabels(const std::vector<LabelWish>& wishes, double ceiling) {
  std::vector<size_t> order(wishes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return wishes[a].strength > wishes[b].strength; });
  // Every marker is in the way from the start: a label never covers one.
  std::vector<PlacedLabel> taken;
  for (size_t i = 0; i < wishes.size(); ++i) {
    const LabelWish& w = wishes[i];
    // The box spans the marker's height as SpectrogramSvg draws it, from 2 to 9 below w.y, so the
    // two must change together. A label at level 0 ends at w.y, just clear of its own marker under
    // the margin of 1 tested below.
    taken.push_back({i, -1, w.x - kMarkerHalfWidth, w.x + kMarkerHalfWidth, w.y + 2, w.y + 9});
  }
  std::vector<PlacedLabel> placed;
  for (size_t i : order) {
    const LabelWish& w = wishes[i];
    for (int level = 0; level < kLabelLevels; ++level) {
      PlacedLabel box{i, level, w.x - w.width / 2, w.x + w.width / 2, 0, 0};
      box.bottom = w.y - level * kLabelHeight;
      // The box is 2 shorter than the spacing of the levels, which lets labels on neighbouring
      // levels stack despite that margin.
      box.top = box.bottom - kLabelHeight + 2;
      if (box.top < ceiling) break;
      const bool clash = std::any_of(taken.begin(), taken.end(), [&](const PlacedLabel& q) {
        return box.left < q.right + 2 && q.left < box.right + 2 && box.top < q.bottom + 1 &&
               q.top < box.bottom + 1;
      });
      if (!clash) {
        placed.push_back(box);
        taken.push_back(box);
        break;
      }
    }
  }
  std::sort(placed.begin(), placed.end(),
            [](const PlacedLabel& a, const PlacedLabel& b) { return a.wish < b.wish; });
  return placed;
}

namespace {

// One panel's value axis: grid lines with their labels and the axis title;
// gives the y of a value.
struct ValueAxis {
  // `high` lies at `top` and `low` at `top + height`; the two must differ, or Y divides by zero.
  double low, high, top, height;
  double Y(double v) const { return top + height * (high - v) / (high - low); }
};

// Widens the bounds to whole steps and returns the axis with them, so values must be placed with
// the returned axis and not with the bounds passed in. From 0 to 870 at height 220 the step is 200
// and the axis ends at 1000.
ValueAxis DrawValueAxis(std::string& out, double low, double high, double top, double height,
                        double left, double right, const std::string& title) {
  const double step = NiceStep(high - low, height > 160 ? 6 : 4);
  low = std::floor(low / step) * step;
  high = std::ceil(high / step) * step;
  if (high <= low) high = low + step;
  const ValueAxis axis{low, high, top, height};
  out += "<g class=\"grid\" fill=\"#333\">\n";
  // The half step of slack makes sure the top line is drawn even if the added steps drift slightly
  // above `high`.
  for (double v = low; v <= high + step / 2; v += step) {
    out += "<line x1=\"" + Num(left) + "\" x2=\"" + Num(right) + "\" y1=\"" + Num(axis.Y(v)) +
           "\" y2=\"" + Num(axis.Y(v)) + "\" stroke=\"" + (v == 0 ? "#777" : "#e3e3e3") + "\"/>\n";
    out += Text(left - 8, axis.Y(v) + 4, Grouped(v), "end");
  }
  out += Text(16, top + height / 2, title, "middle",
              " transform=\"rotate(-90 16 " + Num(top + height / 2) + ")\"");
  out += "</g>\n";
  return axis;
}

}  // namespace

std::string SpectrogramSvg(const ReportData& data, const SvgOptions& o) {
  constexpr double kWidth = 960, kHeight = 500;
  constexpr double kLeft = 74, kRight = 16, kTop = 36, kCountHeight = 220, kGap = 34;
  constexpr double kDevHeight = 140;
  constexpr double kDevTop = kTop + kCountHeight + kGap, kAxisY = kDevTop + kDevHeight;
  const double pw = kWidth - kLeft - kRight;

  std::vector<size_t> rows;  // series rows of the range
  for (size_t k = 0; k < data.series.size(); ++k) {
    if (data.series[k].in_range) rows.push_back(k);
  }
  std::string out = Open(o, kWidth, kHeight, "",
                         "Spectrogram: cited references per reference publication year and "
                         "their deviation from the five-year median");
  if (rows.empty()) {
    out += Text(kWidth / 2, kHeight / 2, "No cited year in the range", "middle");
    return out + "</svg>\n";
  }
  // Starting from 0 and 1 keeps zero on both axes and gives them a height when every count or
  // deviation is 0.
  double high = 1, low_dev = 0, high_dev = 1;
  for (size_t k : rows) {
    const YearRow& r = data.series[k];
    high = std::max(high, static_cast<double>(r.ncr));
    if (r.deviation) {
      low_dev = std::min(low_dev, static_cast<double>(*r.deviation));
      high_dev = std::max(high_dev, static_cast<double>(*r.deviation));
    }
  }
  const ValueAxis count =
      DrawValueAxis(out, 0, high, kTop, kCountHeight, kLeft, kLeft + pw, "Cited references");
  // Room above the highest deviation for its peak's label.
  const ValueAxis deviation = DrawValueAxis(out, low_dev, high_dev * 1.25, kDevTop, kDevHeight,
                                            kLeft, kLeft + pw, "Deviation from the median");
  const double per_year = pw / static_cast<double>(rows.size());
  auto x_of = [&](size_t i) { return kLeft + per_year * (static_cast<double>(i) + 0.5); };

  // Bars, one per year of the range.
  const double gap = per_year >= 4 ? per_year * 0.18 : 0;
  // Columns under 4 wide get no gap, as it would eat up thin bars, and the width is held at 0.5 or
  // more, which matters from about 1740 years on.
  out += "<g class=\"bars\" fill=\"" + std::string(kBarColour) + "\">\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const YearRow& r = data.series[rows[i]];
    const double top = count.Y(static_cast<double>(r.ncr)), base = count.Y(0);
    const std::string title = std::to_string(r.year) + ": " + std::to_string(r.ncr) +
                              (r.ncr == 1 ? " cited reference" : " cited references") +
                              (r.deviation ? ", deviation " + std::to_string(*r.deviation) : "");
    out += "<rect class=\"bar\" x=\"" + Num(x_of(i) - per_year / 2 + gap / 2) + "\" y=\"" +
           Num(top) + "\" width=\"" + Num(std::max(0.5, per_year - gap)) + "\" height=\"" +
           Num(base - top) + "\"><title>" + EscapeMarkup(title) + "</title></rect>\n";
  }
  out += "</g>\n";

  // The deviation line, broken where a year has no deviation.
  std::string path;
  bool drawing = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const YearRow& r = data.series[rows[i]];
    if (!r.deviation) {
      drawing = false;
      continue;
    }
    path += (drawing ? " L" : " M") + Num(x_of(i)) + " " +
            Num(deviation.Y(static_cast<double>(*r.deviation)));
    drawing = true;
  }
  if (!path.empty()) {
    out += "<path class=\"deviation\" d=\"" + path.substr(1) + "\" fill=\"none\" stroke=\"" +
           kLineColour + "\" stroke-width=\"1.6\" stroke-linejoin=\"round\"/>\n";
  }

  // Peaks: a marker above the deviation, the year over it where there is room.
  std::vector<LabelWish> wishes;
  std::vector<int> wish_years;
  out += "<g class=\"peaks\" fill=\"" + std::string(kPeakColour) + "\">\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    // MaximumAt is given the row in the series, not the column in the chart. A peak must have a
    // deviation, as it is read unchecked below.
    const LocalMaximum* m = data.MaximumAt(rows[i]);
    if (m == nullptr || !m->peak) continue;
    const YearRow& r = data.series[rows[i]];
    const double cx = x_of(i), top = deviation.Y(static_cast<double>(*r.deviation)) - 2;
    out += "<path class=\"peak\" data-year=\"" + std::to_string(r.year) + "\" d=\"M" + Num(cx - 4) +
           " " + Num(top - 7) + " L" + Num(cx + 4) + " " + Num(top - 7) + " L" + Num(cx) + " " +
           Num(top) + " Z\"/>\n";
    const std::string year = std::to_string(r.year);
    // The width is an estimate, 6.6 a digit plus 4, or 30.4 for a four-digit year, as no font is
    // measured here. `wishes` and `wish_years` must grow together because label.wish indexes both.
    wishes.push_back({cx, top - 9, 6.6 * static_cast<double>(year.size()) + 4,
                      static_cast<double>(*r.deviation)});
    wish_years.push_back(r.year);
  }
  // The ceiling is 290 - 34 + 8 = 264, which is 8 below the foot of the count panel, so labels can
  // rise into the gap between the panels but not into the bars.
  for (const PlacedLabel& label : PlacePeakLabels(wishes, kDevTop - kGap + 8)) {
    const LabelWish& w = wishes[label.wish];
    if (label.level > 0) {
      out += "<line x1=\"" + Num(w.x) + "\" x2=\"" + Num(w.x) + "\" y1=\"" + Num(label.bottom + 1) +
             "\" y2=\"" + Num(w.y) + "\" stroke=\"#999\"/>\n";
    }
    out += Text(w.x, label.bottom - 1, std::to_string(wish_years[label.wish]), "middle",
                " class=\"peak-label\" font-size=\"11\"");
  }
  out += "</g>\n";

  // The year axis.
  const int year_step = YearStep(per_year, 40);
  out += "<g class=\"x-axis\" fill=\"#333\">\n";
  out += "<line x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + pw) + "\" y1=\"" + Num(kAxisY) +
         "\" y2=\"" + Num(kAxisY) + "\" stroke=\"#333\"/>\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const int year = data.series[rows[i]].year;
    // Labels go on multiples of the step, not on every n-th column, so they fall on round years
    // wherever the range begins.
    if (year % year_step != 0) continue;
    const double cx = x_of(i);
    out += "<line x1=\"" + Num(cx) + "\" x2=\"" + Num(cx) + "\" y1=\"" + Num(kAxisY) + "\" y2=\"" +
           Num(kAxisY + 5) + "\" stroke=\"#333\"/>\n";
    out += Text(cx, kAxisY + 19, std::to_string(year), "middle");
  }
  out += Text(kLeft + pw / 2, kAxisY + 40, "Reference publication year (cited)", "middle");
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
         Text(kLeft + 216, ly, "Deviation from the five-year median (below)", "start");
  out += "<path d=\"M" + Num(kLeft + 502) + " " + Num(ly - 9) + " L" + Num(kLeft + 510) + " " +
         Num(ly - 9) + " L" + Num(kLeft + 506) + " " + Num(ly - 2) + " Z\" fill=\"" + kPeakColour +
         "\"/>" + Text(kLeft + 516, ly, "Peak year", "start");
  out += "</g>\n";
  return out + "</svg>\n";
}

// Column c stands for the c-th year in range on the axis and for row.cells[c] in the rows, so each
// row needs its cells in that same order. The years share a fixed width, while the height depends
// on the number of citing years.
std::string HeatMapSvg(const ReportData& data, const SvgOptions& o) {
  std::vector<int> years;
  for (const YearRow& r : data.series) {
    if (r.in_range) years.push_back(r.year);
  }
  const size_t nrows = data.multi.size();
  constexpr double kLeft = 96, kTop = 12, kRight = 20, kBottom = 84, kPlotWidth = 844;
  const double cw = years.empty() ? 1 : kPlotWidth / static_cast<double>(years.size());
  // Up to 40 rows are 14 high; beyond that they share 560, so 100 rows get 5.6 each, until the
  // minimum of 3 makes the chart grow again.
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
  // Rows 5.6 high give ceil(2.14) = 3: every third row is labelled, 16.8 apart, so that the texts
  // do not overlap.
  const int row_step = ch >= 12 ? 1 : static_cast<int>(std::ceil(12 / ch));
  for (size_t r = 0; r < nrows; ++r) {
    const MultiRow& row = data.multi[r];
    const double y = kTop + ch * static_cast<double>(r);
    // A row of few papers carries little signal: greyed, and said so.
    const bool few = row.papers < kMultiMinPapers;
    out += "<g class=\"hrow" + std::string(few ? " few" : "") + "\" data-py=\"" +
           std::to_string(row.py) + "\" data-papers=\"" + std::to_string(row.papers) + "\"" +
           (few ? " opacity=\"0.35\"" : "") + ">";
    if (r % row_step == 0) {
      out += "<text x=\"" + Num(kLeft - 6) + "\" y=\"" + Num(y + ch / 2 + 4) +
             "\" text-anchor=\"end\" fill=\"#333\">" + std::to_string(row.py) +
             " <tspan fill=\"#777\">(" + std::to_string(row.papers) + ")</tspan></text>";
    }
    auto fill_of = [](const MultiCell& cell) {
      // White: a cited year the citing year could not yet cite fully; grey: no deviation.
      return cell.rank_halves ? Heat(cell.heat) : !cell.complete ? "#ffffff" : "#eeeeee";
    };
    // c moves on at the end of the body, to `end`. Runs are found by comparing the finished colour
    // text, so cells of different heat that round to one colour merge as well.
    for (size_t c = 0; c < row.cells.size();) {
      const MultiCell& cell = row.cells[c];
      const std::string fill = fill_of(cell);
      // Without titles, a run of cells of one colour is one rectangle: a
      // series of centuries stays small.
      size_t end = c + 1;
      while (!titles && end < row.cells.size() && fill_of(row.cells[end]) == fill) ++end;
      // Adding 0.05 tips the rounding to one decimal upwards, against hairline gaps between
      // neighbours: a cell 8.44 wide is written as 8.5, not 8.4.
      out += "<rect x=\"" + Num(kLeft + cw * static_cast<double>(c)) + "\" y=\"" + Num(y) +
             "\" width=\"" + Num(cw * static_cast<double>(end - c) + 0.05) + "\" height=\"" +
             Num(ch + 0.05) + "\" fill=\"" + fill + "\"";
      if (titles) {
        out += "><title>" + std::to_string(row.py) + " citing " + std::to_string(cell.rpy) + ": " +
               std::to_string(cell.ncr) + (cell.ncr == 1 ? " reference" : " references") +
               (cell.deviation ? ", deviation " + std::to_string(*cell.deviation) : "") +
               "</title></rect>";
      } else {
        out += "/>";
      }
      c = end;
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
  // The number comes from the constant that greys the rows, so the note and the chart agree. The
  // note stands 76 below the rows, within the 84 kept free by kBottom.
  out +=
      Text(kx, ky + 26,
           "White: the five-year window reaches into the citing year or the two before it. Rows of "
           "fewer than " +
               std::to_string(kMultiMinPapers) + " papers (their number in brackets) are greyed.",
           "start", " font-size=\"11\"");
  out += "</g>\n";
  return out + "</svg>\n";
}

}  // namespace refyears::report
