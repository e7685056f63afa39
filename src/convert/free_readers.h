// The readers of the free sources and of the BibTeX exports: OpenAlex and
// Crossref works (JSON), and Web of Science and Scopus BibTeX.
#pragma once

#include "convert/cited_works.h"
#include "convert/input_reader.h"

namespace refyears::convert {

// The citing works; every reference is looked up in `cited` (by OpenAlex ID,
// or by DOI for a Crossref reference that gives no year). A reference not
// found is written without a year, counted in `figures` and its work listed
// once in the paper's changes.
void ReadOpenAlex(InputFile& file, CitedWorks& cited, const PaperSink& sink, InputFigures& figures);
void ReadCrossref(InputFile& file, CitedWorks& cited, const PaperSink& sink, InputFigures& figures);

// Cited works' records into `cited`.
void LoadOpenAlexCited(InputFile& file, CitedWorks& cited, InputFigures& figures);
void LoadCrossrefCited(InputFile& file, CitedWorks& cited, InputFigures& figures);

// BibTeX of Web of Science or Scopus (told by `format`). Throws ConvertError
// when no entry carries cited references, with the export to choose instead.
void ReadBibtex(InputFile& file, Format format, const PaperSink& sink, InputFigures& figures);

}  // namespace refyears::convert
