// spectrogram.png: the spectrogram's SVG drawn by librsvg onto a cairo
// surface, at twice its size for slides.
#pragma once

#include <string>
#include <string_view>

namespace refyears::report {

bool WriteSvgAsPng(std::string_view svg, const std::string& path, double scale, std::string* error);

}  // namespace refyears::report
