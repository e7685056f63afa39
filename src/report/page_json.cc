/*
 * Builds the page's data as one JSON text by appending to strings. PageJson writes the keys in a
 * fixed order and leaves text to AppendJsonString, which makes it fit for a script element, and
 * table fields to AppendField, which chooses between number and string. Much of the data is laid
 * out as parallel arrays: the same position in years, ncr and dev is one cited year, and the same
 * position in works, by_citing_year, citing, members and member_count is one work.
 */
#include "report/page_json.h"

#include <cstdio>

#include "report/escape.h"

namespace refyears::report {

namespace {

void AppendNumber(std::string& out, uint64_t n) { out += std::to_string(n); }

// A field of cited_works.csv as a JSON number when it is a plain decimal
// number, else as a string.
void AppendField(std::string& out, const std::string& field) {
  // JSON allows no dot at either end and no leading zero, so ".5", "5." and "007" become strings
  // while "0" and "0.50" are copied as they are. A minus sign is no digit here, so "-3" is a
  // string as well.
  bool number = !field.empty() && field.size() < 20 && field[0] != '.' && field.back() != '.';
  int dots = 0;
  for (size_t i = 0; number && i < field.size(); ++i) {
    const char c = field[i];
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9' || (c == '0' && i == 0 && field.size() > 1 && field[1] != '.')) {
      number = false;
    }
  }
  // "1.2.3" passes the loop, which only counts the dots, and is turned away here.
  if (number && dots <= 1) {
    out += field;
  } else {
    AppendJsonString(out, field);
  }
}

// Writes year, outer fence and top 10 for each maximum marked as a peak, such as [1965,1,0].
// Looking up m.index in data.series works for both lists because the search without the latest
// years ran on a copy with the same rows.
void AppendMaxima(std::string& out, const ReportData& data,
                  const std::vector<LocalMaximum>& maxima) {
  out += '[';
  bool first = true;
  for (const LocalMaximum& m : maxima) {
    if (!m.peak) continue;
    if (!first) out += ',';
    first = false;
    out += '[' + std::to_string(data.series[m.index].year) + ',' + (m.outer_fence ? "1" : "0") +
           ',' + (m.top10 ? "1" : "0") + ']';
  }
  out += ']';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  const std::string valid = ValidUtf8(text);
  out += '"';
  for (size_t i = 0; i < valid.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      // A closing script tag inside a title would otherwise end the element early; a JSON parser
      // turns the escape back into the same character.
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else if (c == 0xE2 && i + 2 < valid.size() &&
                   static_cast<unsigned char>(valid[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(valid[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(valid[i + 2]) == 0xA9)) {
          // U+2028 is E2 80 A8 in UTF-8 and U+2029 is E2 80 A9. The skip of 2 and the loop's own
          // step pass all three bytes.
          out += static_cast<unsigned char>(valid[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string PageJson(const ReportData& data) {
  std::string out = "{\"title\":";
  AppendJsonString(out, data.title);
  out += ",\"date\":";
  AppendJsonString(out, data.run_date);
  out += ",\"papers\":" + std::to_string(data.papers);
  const auto& per_year = data.page.papers_per_year;
  out += ",\"citing_years\":[" +
         (per_year.empty() ? std::string("0,0")
                           : std::to_string(per_year.begin()->first) + "," +
                                 std::to_string(per_year.rbegin()->first)) +
         "]";
  out += ",\"range\":[" + std::to_string(data.first) + "," + std::to_string(data.last) + "]";
  out += ",\"latest_from\":" + std::to_string(data.latest_from);

  // The series of the range.
  std::string years, ncr, dev;
  for (const YearRow& row : data.series) {
    if (!row.in_range) continue;
    // years gets an entry on every row, so it tells for all three lists whether a comma is due; a
    // missing deviation is written as null to keep the positions aligned.
    const char* sep = years.empty() ? "" : ",";
    years += sep + std::to_string(row.year);
    ncr += sep + std::to_string(row.ncr);
    dev += sep + (row.deviation ? std::to_string(*row.deviation) : std::string("null"));
  }
  out += ",\"years\":[" + years + "],\"ncr\":[" + ncr + "],\"dev\":[" + dev + "]";
  out += ",\"peaks\":";
  AppendMaxima(out, data, data.maxima);
  out += ",\"peaks_without_latest\":";
  AppendMaxima(out, data, data.maxima_without_latest);

  out += ",\"top\":{";
  bool first_year = true;
  for (const auto& [year, works] : data.top_works) {
    if (works.empty()) continue;
    if (!first_year) out += ',';
    first_year = false;
    out += "\"" + std::to_string(year) + "\":[";
    for (size_t i = 0; i < works.size(); ++i) {
      if (i > 0) out += ',';
      out += '[';
      AppendJsonString(out, works[i].label);
      out += ',' + std::to_string(works[i].ncr) + ']';
    }
    out += ']';
  }
  out += '}';

  // The works table.
  const PageWorks& page = data.page;
  out += ",\"columns\":[";
  for (size_t i = 0; i < page.columns.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, page.columns[i]);
  }
  out += "],\"shown\":{\"total\":" + std::to_string(page.total) +
         ",\"once_total\":" + std::to_string(page.once_total) +
         ",\"once_shown\":" + std::to_string(page.once_shown) +
         ",\"works\":" + std::to_string(page.works.size()) + "}";
  // Each pass of the loop has to add exactly one element to each of these five, or later works
  // would be matched with the wrong data.
  std::string rows, cy, citing, members, member_count;
  for (size_t w = 0; w < page.works.size(); ++w) {
    const PageWork& work = page.works[w];
    const char* sep = w == 0 ? "" : ",";
    rows += sep;
    rows += '[';
    for (size_t i = 0; i < work.fields.size(); ++i) {
      if (i > 0) rows += ',';
      AppendField(rows, work.fields[i]);
    }
    rows += ']';
    cy += sep;
    cy += '[';
    bool first = true;
    // Flattened pairs: 3 references in 2001 and 1 in 2004 give [2001,3,2004,1].
    for (const auto& [py, n] : work.by_citing_year) {
      if (!first) cy += ',';
      first = false;
      cy += std::to_string(py) + ',' + std::to_string(n);
    }
    cy += ']';
    citing += sep;
    citing += '[';
    for (size_t i = 0; i < work.citing.size(); ++i) {
      if (i > 0) citing += ',';
      citing += std::to_string(work.citing[i].first) + ',' + std::to_string(work.citing[i].second);
    }
    citing += ']';
    members += sep;
    member_count += sep;
    AppendNumber(member_count, work.members);
    // A work of one text has its label as its only member: nothing to list.
    if (work.members <= 1) {
      // The 0 holds the work's place in members; the other four arrays have their element by now,
      // so the rest can be skipped.
      members += '0';
      continue;
    }
    members += '[';
    for (size_t i = 0; i < work.listed_members.size(); ++i) {
      const PageMember& m = work.listed_members[i];
      if (i > 0) members += ',';
      members += '[';
      AppendJsonString(members, m.text);
      members += ',' + std::to_string(m.ncr) + ',';
      AppendJsonString(members, m.rule);
      members += ']';
    }
    members += ']';
  }
  out += ",\"works\":[" + rows + "],\"by_citing_year\":[" + cy + "],\"citing\":[" + citing +
         "],\"members\":[" + members + "],\"member_count\":[" + member_count + "]";
  out += ",\"paper\":{";
  bool first_paper = true;
  for (const auto& [paper, what] : page.papers) {
    if (!first_paper) out += ',';
    first_paper = false;
    // Object keys must be strings in JSON, hence the quotes around the paper number.
    out += "\"" + std::to_string(paper) + "\":[" + std::to_string(what.first) + ',';
    AppendJsonString(out, what.second);
    out += ']';
  }
  out += "}}";
  return out;
}

}  // namespace refyears::report
