// BibTeX exports of Web of Science ("Cited-References = {…}", one WoS cited
// reference per line) and of Scopus before 2023 ("references={a; b; …}" in
// the classic reference layout). Web of Science entries are mapped as its
// tagged records are; Scopus entries field by field.
#include <string>
#include <vector>

#include "base/text_util.h"
#include "convert/bibtex_entry.h"
#include "convert/free_readers.h"
#include "convert/paper_references.h"
#include "convert/wos_record.h"
#include "reference/classic_text.h"

namespace refyears::convert {

namespace {

// A field's text on one line.
std::string Value(const BibtexEntry& entry, std::string_view name) {
  // Decoded before trimming and joining, so blanks or line breaks that the decoding brings out are
  // cleaned up as well.
  return OneLine(Trim(BibtexText(entry.Field(name))));
}

// "A and B and C", the line breaks of the export as blanks.
std::vector<std::string> Authors(const BibtexEntry& entry) {
  // Value() has already turned line breaks into blanks, so an "and" at the end of an export line
  // still has a blank on both sides and separates two names.
  std::string all = Value(entry, "author");
  std::vector<std::string> names;
  for (std::string& name : SplitTrimmed(all, " and ")) names.push_back(std::move(name));
  return names;
}

// The lines of a field, each trimmed, empty ones dropped.
std::vector<std::string> Lines(const BibtexEntry& entry, std::string_view name) {
  std::vector<std::string> lines;
  // Reads the field without Value(), which would join the lines that are the separators here.
  for (std::string& line : SplitTrimmed(BibtexText(entry.Field(name)), "\n")) {
    lines.push_back(std::move(line));
  }
  return lines;
}

// Splits at the first hyphen and skips the whole run of them: "123-130" and "123--130" both give
// 123 and 130. Without a hyphen, as in "e45", substr() with npos takes the whole text as first. In
// that case, and when nothing follows the hyphens ("12-"), last is left as the caller passed it,
// so callers hand in an empty string.
void SplitPages(const std::string& pages, std::string& first, std::string& last) {
  size_t dash = pages.find('-');
  first = std::string(Trim(std::string_view(pages).substr(0, dash)));
  if (dash == std::string::npos) return;
  size_t after = pages.find_first_not_of('-', dash);
  if (after != std::string::npos) last = std::string(Trim(std::string_view(pages).substr(after)));
}

// Rewrites the entry as the two-letter tags of a tagged Web of Science record and leaves the
// mapping to paper fields to MapWosRecord, so both kinds of export go through the same rules. A
// new field needs its tag here and support for that tag there.
void MapWosEntry(const BibtexEntry& entry, Paper& paper) {
  WosFields fields;
  // An empty value adds no tag at all, so MapWosRecord sees a missing BibTeX field as a missing
  // tag. Repeated calls with one tag append, which is how several AU, C1 or CR values build up.
  auto put = [&](const char* tag, std::string value) {
    if (!value.empty()) fields[tag].push_back(std::move(value));
  };
  // An entry type other than these two, "article" included, becomes a journal record.
  put("PT", entry.type == "inproceedings" ? "C" : entry.type == "book" ? "B" : "J");
  for (std::string& author : Authors(entry)) put("AU", std::move(author));
  put("TI", Value(entry, "title"));
  std::string source = Value(entry, "journal");
  // A proceedings paper or chapter may have no journal; its book title then stands as the source.
  put("SO", source.empty() ? Value(entry, "booktitle") : source);
  put("JI", Value(entry, "journal-iso"));
  put("PY", Value(entry, "year"));
  put("VL", Value(entry, "volume"));
  put("IS", Value(entry, "number"));
  std::string first, last;
  SplitPages(Value(entry, "pages"), first, last);
  put("BP", first);
  put("EP", last);
  put("AB", Value(entry, "abstract"));
  put("PU", Value(entry, "publisher"));
  put("DT", Value(entry, "type"));
  put("LA", Value(entry, "language"));
  put("DI", Value(entry, "doi"));
  put("SN", Value(entry, "issn"));
  put("EI", Value(entry, "eissn"));
  put("DE", Value(entry, "keywords"));
  put("ID", Value(entry, "keywords-plus"));
  put("TC", Value(entry, "times-cited"));
  put("UT", Value(entry, "unique-id"));
  put("DA", Value(entry, "da"));
  put("FU", Value(entry, "funding-acknowledgement"));
  // One affiliation field holds both kinds of address. A line with the marker goes under RP, the
  // others under C1, and the marker stays in the text.
  for (std::string& line : Lines(entry, "affiliation")) {
    bool corresponding = line.find("(Corresponding Author)") != std::string::npos;
    put(corresponding ? "RP" : "C1", std::move(line));
  }
  for (std::string& line : Lines(entry, "cited-references")) {
    // Each line ends in a full stop that the tagged export does not write.
    if (!line.empty() && line.back() == '.') line.pop_back();
    // A line that was just "." is empty by now, and put() drops it.
    put("CR", std::move(line));
  }
  MapWosRecord(fields, paper);
}

// The EID inside a Scopus record URL ("…record.uri?eid=2-s2.0-85109636469&…").
std::string EidOfUrl(std::string_view url) {
  // Takes what lies between "eid=" and the next "&". When no "&" follows, find() gives npos and
  // substr() runs to the end of the URL. A URL without "eid=" gives an empty EID.
  size_t at = url.find("eid=");
  if (at == std::string_view::npos) return "";
  std::string_view rest = url.substr(at + 4);
  return std::string(rest.substr(0, rest.find('&')));
}

// The comparison is exact, so a document type not listed here, or an empty one, counts as a
// journal article.
std::string ScopusRisType(const std::string& document_type) {
  if (document_type == "Conference Paper" || document_type == "Conference Review") return "CONF";
  if (document_type == "Book Chapter") return "CHAP";
  if (document_type == "Book") return "BOOK";
  return "JOUR";
}

// Fills the paper directly from the entry. Lists such as authors and keywords are appended to, so
// the paper must come in fresh, as ReadBibtex hands it over.
void MapScopusEntry(const BibtexEntry& entry, Paper& paper) {
  paper.document_type = Value(entry, "document_type");
  paper.type = ScopusRisType(paper.document_type);
  for (const std::string& author : Authors(entry)) paper.authors.push_back(author);
  paper.title = Value(entry, "title");
  paper.source_title = Value(entry, "journal");
  if (paper.source_title.empty()) paper.source_title = Value(entry, "booktitle");
  paper.abbreviated_source = Value(entry, "abbrev_source_title");
  paper.year = Value(entry, "year");
  paper.volume = Value(entry, "volume");
  paper.issue = Value(entry, "number");
  // For a single page SplitPages leaves end_page alone, which is still empty in a fresh paper.
  SplitPages(Value(entry, "pages"), paper.start_page, paper.end_page);
  paper.doi = Value(entry, "doi");
  paper.issn = Value(entry, "issn");
  paper.url = Value(entry, "url");
  paper.eid = EidOfUrl(paper.url);
  for (std::string& address : SplitTrimmed(Value(entry, "affiliation"), "; ")) {
    paper.addresses.push_back(std::move(address));
  }
  paper.abstract = Value(entry, "abstract");
  // Both keyword fields go into one list, the author's own first; a keyword given in both is kept
  // twice.
  for (const char* name : {"author_keywords", "keywords"}) {
    for (std::string& keyword : SplitTrimmed(Value(entry, name), "; ")) {
      paper.keywords.push_back(std::move(keyword));
    }
  }
  paper.publisher = Value(entry, "publisher");
  paper.language = Value(entry, "language");
  paper.correspondence = Value(entry, "correspondence_address1");
  paper.funding = Value(entry, "funding_details");
  // "cited By 12"
  std::string note = Value(entry, "note");
  // The prefix is nine characters long, so "cited By 12" leaves "12". A note that holds more than
  // digits after it, or has another beginning, sets no count.
  if (StartsWith(note, "cited By ") && IsAllDigits(note.substr(9))) paper.cited_by = note.substr(9);

  std::string references = Value(entry, "references");
  // Decided by the text, not by the presence of the field: an empty "references={}" counts as no
  // field, which matters for the check at the end of ReadBibtex.
  paper.had_references_field = !references.empty();
  std::vector<reference::Parts> parts;
  // The pieces are views into the references string, which therefore has to stay alive and
  // unchanged during the loop.
  for (std::string_view reference : SplitViews(references, "; ")) {
    parts.push_back(reference::ClassicParts(reference));
  }
  AddReferences(paper, std::move(parts));
}

}  // namespace

// Pulls one entry at a time, maps it by format and passes the paper on at once, so a long export
// is not collected in memory here. A format other than kWosBibtex is mapped as Scopus.
void ReadBibtex(InputFile& file, Format format, const PaperSink& sink, InputFigures& figures) {
  figures.format = format;
  BibtexReader reader(file);
  BibtexEntry entry;
  int with_references = 0;
  Paper paper;
  while (reader.Next(entry)) {
    // The same object serves every entry; without this reset the authors, keywords and references
    // of one paper would run on into the next.
    paper = Paper();
    paper.line = entry.line;
    if (format == Format::kWosBibtex) {
      MapWosEntry(entry, paper);
    } else {
      MapScopusEntry(entry, paper);
    }
    if (paper.had_references_field) {
      ++with_references;
      Layout layout = format == Format::kWosBibtex ? Layout::kNone : Layout::kClassic;
      ++figures.cells_per_layout[static_cast<int>(layout)];
    }
    ++figures.records;
    sink(paper);
  }
  // This can be known only after the last entry, when the papers have already gone to the sink;
  // the exception is what keeps the caller from finishing its output. A file with no entries at
  // all does not end up here.
  if (figures.records > 0 && with_references == 0) {
    throw ConvertError(
        file.path() +
        (format == Format::kScopusBibtex
             ? ": a Scopus BibTeX export without cited references (Scopus BibTeX carries none "
               "since 2023): export the same documents from Scopus as CSV with \"References\" "
               "ticked"
             : ": a Web of Science BibTeX export without cited references: export again with "
               "the record content \"Full Record and Cited References\", or as plain text"));
  }
}

}  // namespace refyears::convert
