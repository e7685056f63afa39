// The report folder, written whole beside the one it replaces and then put in
// its place at once, so that a report that fails or is killed leaves the
// earlier report as it was, and a reader never sees files of two reports.
//
//   report/                the report in place
//   .report.new-<pid>/     the report being written; renamed to report/ at the
//                          end (swapped with the earlier one, which is then
//                          removed)
//
// Files in the earlier folder that the new report does not write (notes of
// the user's) are linked into the new folder before the swap, so they stay.
// A folder inside it is refused rather than moved. Folders left by a report
// that was killed (their process is gone) are removed by the next report.
#pragma once

#include <string>

namespace refyears::report {

class ReportFolder {
 public:
  ReportFolder() = default;
  ~ReportFolder();  // removes the folder being written unless it was put in place
  ReportFolder(const ReportFolder&) = delete;
  ReportFolder& operator=(const ReportFolder&) = delete;

  // Makes the folder to write in beside `target`; false with *error when
  // `target` cannot take the report (a file, the folder of the tables, a
  // folder holding folders) or the folder cannot be made.
  bool Begin(const std::string& target, std::string* error);
  // Where the files of the report go until Commit.
  const std::string& path() const { return staging_; }
  // Puts the written folder in place of the target. False with *error when it
  // cannot; the earlier report then stays as it was. A failure to remove the
  // earlier report once replaced is only warned of in *warning.
  bool Commit(std::string* error, std::string* warning);

 private:
  std::string target_;
  std::string staging_;  // "" once committed
};

}  // namespace refyears::report
