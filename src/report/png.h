// The figures' SVG drawn by librsvg through cairo: as PNG at a given scale
// (print resolution for a paper) and as PDF (vector, for a paper's figures).
#pragma once

#include <string>
#include <string_view>

namespace refyears::report {

bool WriteSvgAsPng(std::string_view svg, const std::string& path, double scale, std::string* error);
bool WriteSvgAsPdf(std::string_view svg, const std::string& path, std::string* error);

// The PNG scale for 300 dots per inch of a picture sized in CSS pixels (96 an inch).
constexpr double kPrintScale = 300.0 / 96.0;

}  // namespace refyears::report
