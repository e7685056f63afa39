// The Authors cell of a Scopus CSV export in each era's shape.
#include "convert/csv_authors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refyears::convert {
namespace {

// Each cell must come out as family name, comma, initials, whatever separates the authors. In
// "M.U., Rehman, Mobeen Ur" the initials lead and the full given names are dropped, giving
// "Rehman, M.U.".
TEST(Names, ScopusAuthorCellsInEveryEraGiveClassicNames) {
  struct {
    const char* cell;
    // Expected in the order of the cell; the placeholder for a missing author must give an empty
    // list, not an author of that name.
    std::vector<std::string> authors;
  } cases[] = {
      {"Aguiar L., Gagnepain P.", {"Aguiar, L.", "Gagnepain, P."}},
      {"Gong B.; Van Reenen J.; Siu K.-C.", {"Gong, B.", "Van Reenen, J.", "Siu, K.-C."}},
      {"Bornmann, L., Daniel, H.-D.", {"Bornmann, L.", "Daniel, H.-D."}},
      {"M.U., Rehman, Mobeen Ur; H., Eesaar, Hassan", {"Rehman, M.U.", "Eesaar, H."}},
      {"M.U., Rehman, Mobeen Ur", {"Rehman, M.U."}},
      {"[No author name available]", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScopusCsvAuthors(c.cell), c.authors) << c.cell;
}

}  // namespace
}  // namespace refyears::convert
