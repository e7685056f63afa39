#include "reference/classic_text.h"

#include "reference/written_reader.h"
#include "reference/year_rule.h"

namespace refyears::reference {

Parts ClassicParts(std::string_view text) {
  Parts parts;
  parts.text.assign(text);
  // The rest is the source's own text; its parts are read when asked for.
  ReadAuthorList(parts.text, &parts.at);
  // The year that the run's rule reads, which the writer keeps.
  YearToken token = FirstYearToken(text);
  parts.at.year_value = token.year;
  parts.at.year = token.year != 0
                      ? Span{static_cast<uint32_t>(token.begin), static_cast<uint32_t>(token.end)}
                      : Span{};
  return parts;
}

}  // namespace refyears::reference
