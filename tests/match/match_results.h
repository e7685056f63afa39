// Matcher results written as one line, so that a test states a whole year's
// works at once: "0 exact | 0 volume-page | 1 exact" is two works, the second
// text joined to the first by volume and page.
#pragma once

#include <string>
#include <vector>

#include "match/work_matcher.h"

namespace refyears::match {

// One cited year of texts, each carried by one cr row.
inline std::vector<ReferenceText> Texts(const std::vector<std::string>& texts) {
  std::vector<ReferenceText> out;
  for (const auto& t : texts) out.push_back({t, 1});
  return out;
}

inline std::string Groups(const std::vector<Membership>& members) {
  std::string out;
  for (const auto& m : members) {
    out += (out.empty() ? "" : " | ") + std::to_string(m.work) + " " + m.rule;
  }
  return out;
}

inline std::string Match(const std::vector<std::string>& texts, Mode mode = Mode::kVariants,
                         const Decisions& decisions = {}) {
  return Groups(MatchYear(Texts(texts), mode, decisions));
}

}  // namespace refyears::match
