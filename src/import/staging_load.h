// The staging load: every line of a text file becomes one record appended to
// the table of the current work area, cut at CR LF and into the fields side by
// side at fixed widths (the SDF rules).
#pragma once

#include <string>

namespace refyears {

bool DBSDF(const std::string& file);

}  // namespace refyears
