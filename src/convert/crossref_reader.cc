// Crossref works: an API page ({"message": {"items": […]}}), the public data
// file ({"items": […]}), a JSON array or JSON Lines, plain or gzip. The
// references are the "reference" array: the year from "year", else from the
// "unstructured" text by the rules of Scopus and Web of Science texts; a
// reference that is a bare DOI keeps its DOI, and takes its year and text
// from a cited work's record when one is given.
#include <string>
#include <utility>
#include <vector>

#include "base/text_util.h"
#include "convert/cited_works.h"
#include "convert/free_readers.h"
#include "convert/json_value.h"
#include "convert/paper_references.h"
#include "reference/classic_text.h"
#include "reference/display_names.h"
#include "reference/structured.h"
#include "reference/wos_reference.h"
#include "reference/year_rule.h"

namespace refyears::convert {

namespace {

// One entry of the "reference" array as given. An empty string or a year of 0 means that the entry
// did not have the field or that no year could be read from it.
struct CrossrefReference {
  std::string doi, unstructured, author, article_title, journal_title, volume_title, series_title,
      volume, first_page;
  int year = 0;
};

// What a work says about its references, kept apart from the paper. The flag and the declared
// count together tell a work without references from one whose list is not delivered; -1 means
// that no count was given.
struct CrossrefWork {
  std::vector<CrossrefReference> references;
  bool has_reference_array = false;
  int64_t declared_references = -1;
};

// Types that are not listed, "journal-article" among them, become JOUR.
std::string RisType(std::string_view type) {
  if (type == "proceedings-article") return "CONF";
  if (type == "book-chapter" || type == "book-section" || type == "book-part") return "CHAP";
  if (type == "book" || type == "monograph" || type == "edited-book" || type == "reference-book")
    return "BOOK";
  if (type == "dissertation") return "THES";
  if (type == "report") return "RPRT";
  return "JOUR";
}

// The leading four digits of a "year" value ("2008", "2008a"), 0 otherwise.
int LeadingYear(std::string_view text) {
  text = Trim(text);
  if (text.size() < 4) return 0;
  // Just the first four characters are judged, so the letter in "2008a" does no harm, and text
  // without a year at its front gives 0.
  return reference::BareYear(text.substr(0, 4));
}

// The year of a date object {"date-parts": [[2019, 12, 1]]}.
int DateYear(json::value date) {
  if (date.type() != json::json_type::object) return 0;
  for (json::field field : date.get_object()) {
    if (std::string_view(field.unescaped_key()) != "date-parts") continue;
    json::value parts = field.value();
    if (parts.type() != json::json_type::array) return 0;
    for (json::value first : parts.get_array()) {
      if (first.type() != json::json_type::array) return 0;
      for (json::value year : first.get_array()) {
        int64_t number = JsonInteger(year);
        // Returns on the first number of the first date, which is the year; month, day and further
        // dates are not looked at. Numbers outside 1000 to 2100 count as no year.
        return number >= 1000 && number <= 2100 ? static_cast<int>(number) : 0;
      }
      return 0;
    }
  }
  return 0;
}

// JATS mark-up ("<jats:p>…</jats:p>") taken out of an abstract.
std::string WithoutTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_tag = false;
  for (char c : text) {
    if (c == '<') in_tag = true;
    if (!in_tag) out += c;
    if (c == '>' && in_tag) {
      in_tag = false;
      // A tag leaves a blank behind so that the words around it do not run together:
      // "<p>One</p><p>Two</p>" becomes "One Two". No blank is added at the start or after another
      // one.
      if (!out.empty() && out.back() != ' ') out += ' ';
    }
  }
  return OneLine(Trim(out));
}

// Collects the fields in whatever order they come. The DOI is normalised here already, so it can
// be compared with the keys of the cited works and is written in the same form.
CrossrefReference MapReference(json::object object) {
  CrossrefReference reference;
  for (json::field field : object) {
    std::string_view key = field.unescaped_key();
    json::value value = field.value();
    if (key == "DOI") reference.doi = DoiKey(JsonText(value));
    if (key == "unstructured") reference.unstructured = OneLine(Trim(JsonText(value)));
    if (key == "author") reference.author = JsonText(value);
    if (key == "article-title") reference.article_title = JsonText(value);
    if (key == "journal-title") reference.journal_title = JsonText(value);
    if (key == "volume-title") reference.volume_title = JsonText(value);
    if (key == "series-title") reference.series_title = JsonText(value);
    if (key == "volume") reference.volume = JsonText(value);
    if (key == "first-page") reference.first_page = JsonText(value);
    if (key == "year") reference.year = LeadingYear(JsonText(value));
  }
  return reference;
}

void MapAuthors(json::value authors, Paper& paper) {
  if (authors.type() != json::json_type::array) return;
  for (json::value author : authors.get_array()) {
    if (author.type() != json::json_type::object) continue;
    std::string family, given, name;
    for (json::field field : author.get_object()) {
      std::string_view key = field.unescaped_key();
      if (key == "family") family = JsonText(field.value());
      if (key == "given") given = JsonText(field.value());
      if (key == "name") name = JsonText(field.value());
    }
    std::string shaped =
        family.empty() ? OneLine(Trim(name)) : reference::FamilyGiven(family, given);
    if (!shaped.empty()) paper.authors.push_back(std::move(shaped));
  }
}

// Fills paper and work from one JSON object in a single pass over its keys. Whatever depends on
// several keys, such as the year, is gathered in locals and decided after the loop, because the
// order of the keys is not fixed.
void MapWork(json::object object, bool citing, Paper& paper, CrossrefWork& work) {
  int issued = 0, published = 0, print = 0, online = 0;
  for (json::field field : object) {
    std::string_view key = field.unescaped_key();
    json::value value = field.value();
    if (key == "message" && value.type() == json::json_type::object) {
      // A single work as the API answers it: {"status": …, "message": {work}}.
      MapWork(value.get_object(), citing, paper, work);
      // The inner call has already set year and type, and the rest of the envelope is not part of
      // the work.
      return;
    } else if (key == "DOI") {
      paper.doi = DoiKey(JsonText(value));
    } else if (key == "title") {
      paper.title = OneLine(JsonFirstText(value));
    } else if (key == "container-title") {
      paper.source_title = OneLine(JsonFirstText(value));
    } else if (key == "volume") {
      paper.volume = OneLine(JsonText(value));
    } else if (key == "page") {
      std::string pages = OneLine(JsonText(value));
      size_t dash = pages.find('-');
      // Without a hyphen, npos makes this the whole text, and end_page stays empty.
      paper.start_page = std::string(Trim(pages.substr(0, dash)));
      if (dash != std::string::npos) paper.end_page = std::string(Trim(pages.substr(dash + 1)));
    } else if (key == "author") {
      MapAuthors(value, paper);
    } else if (key == "issued") {
      issued = DateYear(value);
    } else if (key == "published") {
      published = DateYear(value);
    } else if (key == "published-print") {
      print = DateYear(value);
    } else if (key == "published-online") {
      online = DateYear(value);
    } else if (!citing) {
      continue;
    } else if (key == "short-container-title") {
      paper.abbreviated_source = OneLine(JsonFirstText(value));
    } else if (key == "issue") {
      paper.issue = OneLine(JsonText(value));
    } else if (key == "ISSN") {
      paper.issn = JsonFirstText(value);
    } else if (key == "publisher") {
      paper.publisher = OneLine(JsonText(value));
    } else if (key == "is-referenced-by-count") {
      // The default of -1 keeps a missing count apart from a real 0: the first leaves cited_by
      // empty, the second writes "0".
      int64_t count = JsonInteger(value, -1);
      if (count >= 0) paper.cited_by = std::to_string(count);
    } else if (key == "type") {
      std::string type = JsonText(value);
      paper.type = RisType(type);
      paper.document_type = type;
    } else if (key == "language") {
      paper.language = JsonText(value);
    } else if (key == "abstract") {
      paper.abstract = WithoutTags(JsonText(value));
    } else if (key == "subject" && value.type() == json::json_type::array) {
      for (json::value subject : value.get_array()) {
        std::string text = OneLine(JsonText(subject));
        if (!text.empty()) paper.keywords.push_back(std::move(text));
      }
    } else if (key == "URL") {
      paper.url = OneLine(JsonText(value));
    } else if (key == "reference-count") {
      work.declared_references = JsonInteger(value, -1);
    } else if (key == "reference" && value.type() == json::json_type::array) {
      // Set even for an empty array, so a work that lists nothing is not reported as one whose
      // references are withheld.
      work.has_reference_array = true;
      for (json::value reference : value.get_array()) {
        if (reference.type() == json::json_type::object) {
          work.references.push_back(MapReference(reference.get_object()));
        }
      }
    }
  }
  // Takes the first date that is known, in this order: with no "issued", "published" 2019 and
  // "published-print" 2020, the year is 2019. When all four are 0, paper.year stays empty.
  int year = issued != 0 ? issued : published != 0 ? published : print != 0 ? print : online;
  if (year != 0) paper.year = std::to_string(year);
  // Reached with an empty type when the work has none, and for each cited work, whose type is not
  // read.
  if (paper.type.empty()) paper.type = "JOUR";
}

// The reference's own text: its fields in the classic order when it has a
// title or a source, else its unstructured text as it is.
reference::Parts OwnParts(const CrossrefReference& reference) {
  if (reference.article_title.empty() && reference.journal_title.empty() &&
      reference.volume_title.empty() && !reference.unstructured.empty()) {
    reference::Parts parts = reference::ClassicParts(reference.unstructured);
    const int found = parts.at.year_value;
    // The "year" field wins over a year read from the text. With 2008 in the field and "(2007)" in
    // the text, found is 2007 and year 2008.
    int year = reference.year;
    if (year == 0) {
      // The Scopus rule found no "(YYYY)": the Web of Science one, ", YYYY,".
      year =
          found != 0 ? found : reference::WosReferenceParts(reference.unstructured).at.year_value;
    }
    // Rewrites the text only when the Scopus rule did not read the wanted year from it. "Smith J,
    // 2007, Nature" gives found 0 and year 2007, so the year is put first; "(2007)" with no year
    // field gives 2007 twice and stays as it is. When no year is known, both are 0 and nothing
    // changes.
    if (found != year) parts = reference::WithYearFirst(parts, year);
    if (!reference.doi.empty() &&
        FoldKey(reference.unstructured).find(FoldKey(reference.doi)) == std::string::npos) {
      reference::AppendToRest(parts, ", DOI " + reference.doi);
    }
    return parts;
  }
  reference::WorkFields fields;
  if (!reference.author.empty())
    fields.authors.push_back(reference::SurnameFirst(reference.author));
  // An article title has the journal as its source, or the volume if no journal is given. Without
  // an article title the volume is itself the work cited, with its series as source. If just a
  // journal is known, it stands as source and there is no title.
  if (!reference.article_title.empty()) {
    fields.title = reference.article_title;
    fields.source =
        !reference.journal_title.empty() ? reference.journal_title : reference.volume_title;
  } else if (!reference.volume_title.empty()) {
    fields.title = reference.volume_title;
    fields.source = reference.series_title;
  } else {
    fields.source = reference.journal_title;
  }
  fields.volume = reference.volume;
  fields.first_page = reference.first_page;
  fields.doi = reference.doi;
  fields.year = reference.year;
  return reference::StructuredParts(fields);
}

}  // namespace

// Reads works whose records only serve to complete references; nothing goes to a sink.
void LoadCrossrefCited(InputFile& file, CitedWorks& cited, InputFigures& figures) {
  figures.format = Format::kCrossref;
  ForEachJsonObject(file, figures, [&](json::object object, int) {
    Paper paper;
    CrossrefWork work;
    MapWork(object, /*citing=*/false, paper, work);
    ++figures.records;
    // The 0 says that there is no OpenAlex number, so the work is filed by DOI alone. One without
    // a DOI is counted as a record but not stored.
    cited.Add(paper, 0);
  });
}

// Maps each work, then settles its references one by one: left out, taken from a cited work's
// record, or written from their own fields. The paper goes to the sink when all are settled.
void ReadCrossref(InputFile& file, CitedWorks& cited, const PaperSink& sink,
                  InputFigures& figures) {
  figures.format = Format::kCrossref;
  ForEachJsonObject(file, figures, [&](json::object object, int line) {
    Paper paper;
    paper.line = line;
    CrossrefWork work;
    MapWork(object, /*citing=*/true, paper, work);
    paper.references.reserve(work.references.size());
    for (const CrossrefReference& reference : work.references) {
      reference::Parts own = OwnParts(reference);
      if (own.text.empty()) {
        // {"key": "…"} alone: nothing to write, where it would stand as an empty row.
        paper.changes.push_back("a reference without DOI, text or fields: left out");
        continue;
      }
      // The cited works are asked only when the reference itself gives no year; one that has a
      // year keeps its own text even if a record of the work exists.
      if (own.at.year_value == 0 && !reference.doi.empty()) {
        if (const CitedReference* found = cited.FindDoi(reference.doi)) {
          // The stored reference is already finished, so it is copied in directly and does not go
          // through AddReference.
          paper.references.push_back(*found);
          continue;
        }
        // Without any cited records there is nothing to miss, and each bare DOI would be reported.
        // With them, a DOI cited by three papers and not found counts as three unresolved
        // references but one unresolved work, and it is noted at the first paper only.
        if (!cited.empty()) {
          ++figures.unresolved_references;
          if (cited.FirstMissingDoi(reference.doi)) {
            ++figures.unresolved_works;
            paper.changes.push_back("cited DOI " + reference.doi +
                                    " is not among the cited works' records: written without a "
                                    "year");
          }
        }
      }
      // References not found among the cited works also arrive here and are written with what they
      // have, without a year.
      AddReference(paper, std::move(own));
    }
    // Needs both a positive count and no array at all. The title names the work in the message
    // when it has no DOI.
    if (work.declared_references > 0 && !work.has_reference_array) {
      figures.skipped.push_back(
          {line, "work " + (paper.doi.empty() ? paper.title : paper.doi) + " declares " +
                     std::to_string(work.declared_references) +
                     " references but carries none (the publisher withholds them)"});
    }
    // Judged by the references that remain, not by the array: a work whose entries were all left
    // out counts as having none.
    paper.had_references_field = !paper.references.empty();
    if (paper.had_references_field) ++figures.cells_per_layout[static_cast<int>(Layout::kNone)];
    ++figures.records;
    sink(paper);
  });
}

}  // namespace refyears::convert
