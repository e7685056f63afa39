// The authors of a citing paper in a Scopus CSV export, in the classic
// "Surname, I." shape.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace refyears::convert {

// The Authors cell of a Scopus CSV export as a list of "Surname, I." names. It
// comes as "Aguiar L., Gagnepain P.", "Gong B.; Wang L.", "Bornmann, L., Marx,
// W." or "M.U., Rehman, Mobeen Ur; H., Eesaar, Hassan".
std::vector<std::string> ScopusCsvAuthors(std::string_view cell);

}  // namespace refyears::convert
