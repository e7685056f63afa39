/*
 * Looks up the texts named by join and apart decisions among the cited references, and words a
 * warning for each decision with a text that was not seen. One pass over cr.dbf fills `found`,
 * which must be complete before the warnings are built from it. Texts are compared byte for byte.
 */
#include "report/unmatched_decisions.h"

#include <algorithm>
#include <vector>

#include "report/escape.h"

namespace refyears::report {
namespace {

struct Line {
  long line;
  const char* decision;
  const std::pair<std::string, std::string>* texts;
};

// A text as a warning shows it: valid UTF-8, one line, at most 80 bytes.
std::string Quoted(const std::string& text) {
  std::string shown = ValidUtf8(text);
  std::replace_if(
      shown.begin(), shown.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  if (shown.size() > 80) {
    // Steps back over UTF-8 continuation bytes so no character is split: with a three-byte
    // character at bytes 79 to 81, the cut moves from 80 to 79.
    size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut) + "...";
  }
  return "\"" + shown + "\"";
}

}  // namespace

bool FindDecisionTexts(const match::Decisions& decisions, const CitingYears& citing,
                       std::unordered_set<std::string>* found, std::string* error) {
  // These views point into the strings of `decisions`, which must stay unchanged during the pass.
  std::unordered_set<std::string_view> wanted;
  for (const auto* list : {&decisions.joins(), &decisions.aparts()}) {
    for (const auto& [a, b] : *list) {
      wanted.insert(a);
      wanted.insert(b);
    }
  }
  return VisitCited(
      "cr.dbf", citing,
      [&](int, std::string_view text, int) {
        const auto it = wanted.find(text);
        // Copies the text, so `found` outlives both the row and the decisions; repeated hits add
        // nothing.
        if (it != wanted.end()) found->emplace(*it);
      },
      error);
}

std::string UnmatchedDecisionWarnings(const std::string& path, const match::Decisions& decisions,
                                      const std::unordered_set<std::string>& found) {
  std::vector<Line> lines;
  for (size_t i = 0; i < decisions.joins().size(); ++i) {
    lines.push_back({decisions.join_lines()[i], "join", &decisions.joins()[i]});
  }
  for (size_t i = 0; i < decisions.aparts().size(); ++i) {
    lines.push_back({decisions.apart_lines()[i], "apart", &decisions.aparts()[i]});
  }
  // Joins were appended first, so on equal line numbers the stable sort keeps them before aparts.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& x, const Line& y) { return x.line < y.line; });
  std::string out;
  for (const Line& l : lines) {
    const bool has_a = found.count(l.texts->first) > 0;
    const bool has_b = found.count(l.texts->second) > 0;
    if (has_a && has_b) continue;
    const std::string which = !has_a && !has_b ? "neither text matches"
                              : !has_a         ? Quoted(l.texts->first) + " matches no"
                                               : Quoted(l.texts->second) + " matches no";
    out += "refyears-report: " + path + ":" + std::to_string(l.line) + ": warning: " + which +
           (!has_a && !has_b ? " a" : "") + " cited reference of this run, so this " + l.decision +
           " has no effect\n";
  }
  return out;
}

}  // namespace refyears::report
