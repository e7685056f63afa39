// The report's figures: spectrogram.svg, .png at print resolution and .pdf,
// and multi_rpys.svg and .png. Drawing them takes longer than anything else
// the report writes but the grouping of works, and they need the year
// analysis alone, so each picture is made on a thread of its own, from a copy
// of the analysis, while the works are grouped.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "report/report_data.h"

namespace refyears::report {

class FigureDrawing {
 public:
  FigureDrawing() = default;
  ~FigureDrawing();  // waits for the drawing
  FigureDrawing(const FigureDrawing&) = delete;
  FigureDrawing& operator=(const FigureDrawing&) = delete;

  // Starts making the figures of `data` (its series, peaks and Multi-RPYS
  // rows) in `dir`.
  void Start(std::shared_ptr<const ReportData> data, const std::string& dir);
  // Waits for the figures; false with *error set (the first failure in the
  // order of the files) when one could not be made or written.
  bool Finish(std::string* error);

 private:
  struct Figure {
    bool made = false;
    std::string error;
  };
  void Make(size_t figure);
  void Join();

  std::shared_ptr<const ReportData> data_;
  std::string dir_;
  bool started_ = false;
  Figure figures_[3];
  std::vector<std::thread> threads_;
};

}  // namespace refyears::report
