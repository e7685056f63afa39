// The N1 notes of a Scopus RIS record. Classic exports give one note per line
// ("N1  - Cited By (since 1996):12"); current ones join them into one line
// ("N1  - Export Date: 5 May 2024; Cited By: 12; Correspondence Address: ...").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace refyears::convert {

// Splits a joined note at each "; " that is followed by the name of a Scopus
// note ("Cited By:", "Correspondence Address:", ...). A "References:" note is
// never split: its "; " separate the references.
std::vector<std::string> SplitJoinedNote(std::string_view note);

}  // namespace refyears::convert
