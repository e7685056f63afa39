/*
 * Formats a paper into a shared text buffer and gathers its duplicate keys, counts and changes
 * into a PreparedPaper.
 */
#include "convert/prepared_paper.h"

#include <utility>

#include "convert/ris_writer.h"

namespace refyears::convert {

void Prepare(Paper& paper, std::string& text, PreparedPaper& prepared) {
  prepared.line = paper.line;
  prepared.keys = KeysOf(paper);
  // Offsets stay valid when later records make the buffer reallocate; pointers would not.
  prepared.text_begin = text.size();
  AppendRecord(paper, text);
  prepared.text_end = text.size();
  prepared.references = static_cast<long>(paper.references.size());
  prepared.without_year = 0;
  for (const CitedReference& reference : paper.references) {
    if (reference.year == 0) ++prepared.without_year;
  }
  prepared.had_references_field = paper.had_references_field;
  // Moved, not copied: the paper's own change list is given up here.
  prepared.changes = std::move(paper.changes);
}

}  // namespace refyears::convert
