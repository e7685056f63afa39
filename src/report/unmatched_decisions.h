// The lines of a --merges file that can have no effect: a text on them that
// no cited reference of the run carries (a typing error, a text copied from
// another run). Each is named with the file and its line.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "match/work_matcher.h"
#include "report/tables.h"

namespace refyears::report {

// The texts of the decisions that one pass over cr.dbf finds among its
// reference texts (trailing blanks and line ends removed, as the matcher
// compares them). False with the message when cr.dbf cannot be read.
bool FindDecisionTexts(const match::Decisions& decisions, const CitingYears& citing,
                       std::unordered_set<std::string>* found, std::string* error);

// One warning line per decision whose texts are not all in `found`, in the
// order of the file's lines.
std::string UnmatchedDecisionWarnings(const std::string& path, const match::Decisions& decisions,
                                      const std::unordered_set<std::string>& found);

}  // namespace refyears::report
