// How a current Scopus note line is split back into the classic notes.
#include "convert/ris_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refyears::convert {
namespace {

// Checks that a joined note is cut at a semicolon only where the name of a known note follows.
// "Dept A" and "email:" are no such names, so the correspondence address stays whole, while
// "CODEN:" starts the next note. From "References:" on nothing is cut, as the references are
// themselves parted by semicolons; even "Export Date:" stays inside.
TEST(JoinedNote, SplitsAtTheNamesOfScopusNotesOnly) {
  struct {
    const char* note;
    std::vector<std::string> notes;
  } cases[] = {
      {"Export Date: 5 May 2024; Cited By: 12; Correspondence Address: J. Smith; Dept A, Univ B; "
       "email: j@b.org; CODEN: ABCD",
       {"Export Date: 5 May 2024", "Cited By: 12",
        "Correspondence Address: J. Smith; Dept A, Univ B; email: j@b.org", "CODEN: ABCD"}},
      {"Cited By (since 1996):4", {"Cited By (since 1996):4"}},
      {"References: Smith, J., A (2001) B; Export Date: not a note here",
       {"References: Smith, J., A (2001) B; Export Date: not a note here"}},
      {"Export Date: 1 May 2024; References: X, Y., Z (1999) Q; W, V., U (2000) T",
       {"Export Date: 1 May 2024", "References: X, Y., Z (1999) Q; W, V., U (2000) T"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitJoinedNote(c.note), c.notes) << c.note;
}

}  // namespace
}  // namespace refyears::convert
