#include "reference/classic_text.h"

#include "reference/written_reader.h"
#include "reference/year_rule.h"

namespace refyears::reference {

Parts ClassicParts(std::string_view text) {
  Parts parts;
  parts.text.assign(text);
  ReadWritten(parts.text, &parts.at);
  // The rest and its parts are the source's own text, located when asked for.
  parts.at.located = false;
  parts.at.title = parts.at.source = parts.at.volume = parts.at.first_page = parts.at.doi = {};
  // The year that the run's rule reads, which the writer keeps.
  YearToken token = FirstYearToken(text);
  parts.at.year_value = token.year;
  parts.at.year = token.year != 0
                      ? Span{static_cast<uint32_t>(token.begin), static_cast<uint32_t>(token.end)}
                      : Span{};
  return parts;
}

}  // namespace refyears::reference
