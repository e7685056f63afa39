// Texts that name no work: a year alone ("(2021)", written by Scopus for web
// sources), or a year with nothing but a placeholder ("undefined, (2023)",
// "[No title available]", "NA", "Anonymous"), or with a repository or a
// state alone ("(2018) Arxiv", "(2020) In press"). They count in their year's
// references, but no work stands behind them to rank.
#pragma once

#include <string_view>

namespace refyears::match {

bool IsPlaceholder(std::string_view text);

}  // namespace refyears::match
