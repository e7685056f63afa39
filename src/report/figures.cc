/*
 * Makes the pictures on up to three threads and reports the first failure. Start runs one Make per
 * slot of figures_, and each Make writes its own slot alone. Finish joins the threads before it
 * reads a slot, so the slots need no lock.
 */
#include "report/figures.h"

#include <system_error>
#include <utility>

#include "report/output_file.h"
#include "report/png.h"
#include "report/svg_chart.h"

namespace refyears::report {

namespace {

constexpr SvgOptions kFileSvg = {.standalone = true, .interactive = false};

}  // namespace

FigureDrawing::~FigureDrawing() { Join(); }

void FigureDrawing::Start(std::shared_ptr<const ReportData> data, const std::string& dir) {
  data_ = std::move(data);
  dir_ = dir;
  started_ = true;
  for (size_t f = 0; f < 3; ++f) {
    try {
      threads_.emplace_back([this, f] { Make(f); });
    } catch (const std::system_error&) {  // no thread to be had: made here
      Make(f);
    }
  }
}

void FigureDrawing::Make(size_t figure) {
  Figure& f = figures_[figure];
  const std::string& dir = dir_;
  switch (figure) {
    case 0: {
      const std::string svg = SpectrogramSvg(*data_, kFileSvg);
      // The && skips the PNG when the SVG could not be written, so f.error keeps the earlier
      // failure.
      f.made = WriteWholeFile(dir + "/spectrogram.svg", svg, &f.error) &&
               WriteSvgAsPng(svg, dir + "/spectrogram.png", kPrintScale, &f.error);
      break;
    }
    case 1:
      f.made = WriteSvgAsPdf(SpectrogramSvg(*data_, kFileSvg), dir + "/spectrogram.pdf", &f.error);
      break;
    default: {
      const std::string svg = HeatMapSvg(*data_, kFileSvg);
      f.made = WriteWholeFile(dir + "/multi_rpys.svg", svg, &f.error) &&
               WriteSvgAsPng(svg, dir + "/multi_rpys.png", kPrintScale, &f.error);
      break;
    }
  }
}

void FigureDrawing::Join() {
  for (std::thread& t : threads_) t.join();
  // An emptied list lets the destructor call Join again after Finish; joining the same thread
  // twice would throw.
  threads_.clear();
}

bool FigureDrawing::Finish(std::string* error) {
  Join();
  if (!started_) {
    *error = dir_ + ": the figures were never made";
    return false;
  }
  for (const Figure& f : figures_) {
    if (!f.made) {
      *error = f.error;
      return false;
    }
  }
  return true;
}

}  // namespace refyears::report
