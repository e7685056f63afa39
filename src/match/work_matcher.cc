// A first grouping: folded-text equality only (ASCII case, blanks and
// punctuation). The variant rules come in with the reference parser.
#include "match/work_matcher.h"

#include <cctype>
#include <unordered_map>

namespace refyears::match {

void Decisions::Join(std::string a, std::string b) { joins_.emplace_back(std::move(a), std::move(b)); }
void Decisions::KeepApart(std::string a, std::string b) {
  aparts_.emplace_back(std::move(a), std::move(b));
}

bool LoadDecisions(const std::string& path, Decisions*, std::string* error) {
  *error = path + ": user decisions are not read yet";
  return false;
}

std::string FoldText(std::string_view text) {
  std::string folded;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c >= 0x80) folded.push_back(static_cast<char>(std::tolower(c)));
  }
  return folded;
}

std::vector<Membership> MatchYear(const std::vector<ReferenceText>& texts, Mode mode,
                                  const Decisions&) {
  std::vector<Membership> result(texts.size());
  std::unordered_map<std::string, std::size_t> works;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string key = mode == Mode::kNone ? texts[i].text : FoldText(texts[i].text);
    auto [it, added] = works.emplace(std::move(key), works.size());
    result[i] = {it->second, added ? "exact" : "text"};
  }
  return result;
}

}  // namespace refyears::match
