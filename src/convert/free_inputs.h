// What the converter adds for the free sources: the cited works' records
// read before the citing works, the refusals, and the report of references
// whose cited work was not found.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "convert/cited_works.h"
#include "convert/input_reader.h"
#include "convert/options.h"

namespace refyears::convert {

// Reads an input of the free sources' formats or a BibTeX export.
void ReadFreeInput(InputFile& file, Format format, CitedWorks& cited, const PaperSink& sink,
                   InputFigures& figures);

// Throws ConvertError when OpenAlex works are given without any cited
// works' records: their references carry no year.
void CheckCitedGiven(const Options& options, const std::vector<Format>& formats);

// Reads every cited works' file; tells on `messages` how many records each
// held, and adds the files to `identities` (which no output may replace).
CitedWorks LoadCited(const std::vector<std::string>& paths, std::ostream& messages,
                     std::vector<FileIdentity>& identities);

// A warning when references of `input` were not found among the cited records.
void ReportUnresolved(const std::string& input, const InputFigures& figures,
                      std::ostream& messages);

}  // namespace refyears::convert
