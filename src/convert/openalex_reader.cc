// OpenAlex work objects (an API page, a JSON array or JSON Lines, plain or
// gzip): the citing works, whose references are the IDs in
// "referenced_works", and the cited works' records, from which the year and
// the text of each reference come.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/text_util.h"
#include "convert/cited_works.h"
#include "convert/free_readers.h"
#include "convert/json_value.h"
#include "reference/display_names.h"

namespace refyears::convert {

namespace {

// What MapWork finds in a work that has no place in Paper; ReadOpenAlex resolves it afterwards.
// For each 0 in `referenced` there is one text in `bad_ids`.
struct WorkExtras {
  uint64_t number = 0;               // of the work's own ID
  std::vector<uint64_t> referenced;  // 0 for an ID that is not an OpenAlex work ID
  std::vector<std::string> bad_ids;  // the texts of those
  int64_t declared_references = -1;  // referenced_works_count, -1 when absent
  bool has_referenced_works = false;
};

std::string RisType(std::string_view type) {
  if (type == "book-chapter") return "CHAP";
  if (type == "book" || type == "monograph") return "BOOK";
  if (type == "dissertation") return "THES";
  if (type == "report") return "RPRT";
  if (type == "dataset") return "DATA";
  return "JOUR";
}

// "book-chapter" -> "Book chapter".
std::string DocumentType(std::string_view type) {
  std::string out(type);
  for (char& c : out) {
    if (c == '-') c = ' ';
  }
  if (!out.empty() && IsAsciiLower(out[0])) out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// The abstract from its inverted index: each word at its positions, which
// run from 0 without gaps in the records of OpenAlex.
std::string Abstract(json::object index) {
  // Bounds the memory one position can claim, since the vector is resized to the largest position
  // seen: an entry at 5000000 is ignored instead of allocating that many views.
  constexpr int64_t kMaxWords = 100000;
  // Views of the keys, not copies: they stay valid in the parser's buffer until the next document
  // is parsed, and the text is built before that.
  std::vector<std::string_view> words;
  for (json::field field : index) {
    std::string_view word = field.unescaped_key();
    json::value positions = field.value();
    if (positions.type() != json::json_type::array) continue;
    for (json::value position : positions.get_array()) {
      int64_t at = JsonInteger(position, -1);
      if (at < 0 || at >= kMaxWords) continue;
      if (static_cast<size_t>(at) >= words.size()) words.resize(static_cast<size_t>(at) + 1);
      // {"the": [0, 2], "cat": [1]} fills the slots as the, cat, the and gives "the cat the". If
      // two words claim one position, the later one wins; a slot left unfilled is passed over
      // below without a second space.
      words[static_cast<size_t>(at)] = word;
    }
  }
  std::string text;
  for (std::string_view word : words) {
    if (word.empty()) continue;
    if (!text.empty()) text += ' ';
    text += word;
  }
  return OneLine(text);
}

// Only the "source" object inside the location is used. A location or source that is null leaves
// the fields as they were, so the paper simply gets no source title, ISSN or publisher from it.
void MapSource(json::value location, Paper& paper) {
  if (location.type() != json::json_type::object) return;
  for (json::field field : location.get_object()) {
    if (field.unescaped_key() != std::string_view("source")) continue;
    json::value source = field.value();
    if (source.type() != json::json_type::object) return;
    for (json::field item : source.get_object()) {
      std::string_view key = item.unescaped_key();
      if (key == "display_name") paper.source_title = OneLine(JsonText(item.value()));
      if (key == "issn_l") paper.issn = JsonText(item.value());
      if (key == "host_organization_name") paper.publisher = OneLine(JsonText(item.value()));
    }
    return;
  }
}

// Adds authors in the order of the record, dropping names that come out empty. Affiliations are
// read for citing works only.
void MapAuthorships(json::value authorships, Paper& paper, bool citing) {
  if (authorships.type() != json::json_type::array) return;
  for (json::value authorship : authorships.get_array()) {
    if (authorship.type() != json::json_type::object) continue;
    for (json::field field : authorship.get_object()) {
      std::string_view key = field.unescaped_key();
      if (key == "author") {
        json::value author = field.value();
        if (author.type() != json::json_type::object) continue;
        for (json::field item : author.get_object()) {
          if (item.unescaped_key() == std::string_view("display_name")) {
            std::string name = reference::SurnameFirst(JsonText(item.value()));
            if (!name.empty()) paper.authors.push_back(std::move(name));
          }
        }
      } else if (citing && key == "raw_affiliation_strings") {
        json::value affiliations = field.value();
        if (affiliations.type() != json::json_type::array) continue;
        for (json::value affiliation : affiliations.get_array()) {
          std::string text = OneLine(JsonText(affiliation));
          // Co-authors often share an affiliation, so a text already present isn't added again.
          // The comparison is on the text after OneLine, and the first occurrence sets the order.
          if (!text.empty() && std::find(paper.addresses.begin(), paper.addresses.end(), text) ==
                                   paper.addresses.end()) {
            paper.addresses.push_back(std::move(text));
          }
        }
      }
    }
  }
}

// JsonText takes volumes and pages given as numbers too, and turns a null into an empty text.
void MapBiblio(json::value biblio, Paper& paper) {
  if (biblio.type() != json::json_type::object) return;
  for (json::field field : biblio.get_object()) {
    std::string_view key = field.unescaped_key();
    if (key == "volume") paper.volume = OneLine(JsonText(field.value()));
    if (key == "issue") paper.issue = OneLine(JsonText(field.value()));
    if (key == "first_page") paper.start_page = OneLine(JsonText(field.value()));
    if (key == "last_page") paper.end_page = OneLine(JsonText(field.value()));
  }
}

// One work object onto `paper`. Only the fields a reference needs are read
// for a cited work (`citing` false).
void MapWork(json::object work, bool citing, Paper& paper, WorkExtras& extras) {
  // Kept aside because the fields come in the record's own order: it serves as the title only if
  // "title" turns out absent or empty, which is known after the loop.
  std::string display_name;
  for (json::field field : work) {
    std::string_view key = field.unescaped_key();
    json::value value = field.value();
    if (key == "id") {
      std::string id = JsonText(value);
      extras.number = OpenAlexWorkNumber(id);
      // The ID is put into the short form, W plus its number; a text that yields no number is
      // kept, on one line.
      paper.eid = extras.number != 0 ? "W" + std::to_string(extras.number) : OneLine(id);
    } else if (key == "doi") {
      paper.doi = DoiKey(JsonText(value));
    } else if (key == "title") {
      paper.title = OneLine(JsonText(value));
    } else if (key == "display_name") {
      display_name = OneLine(JsonText(value));
    } else if (key == "publication_year") {
      int64_t year = JsonInteger(value);
      if (year > 0) paper.year = std::to_string(year);
    } else if (key == "primary_location") {
      MapSource(value, paper);
    } else if (key == "authorships") {
      MapAuthorships(value, paper, citing);
    } else if (key == "biblio") {
      MapBiblio(value, paper);
    } else if (!citing) {
      // The fields above this branch are read for cited works too, those below for citing works
      // only; a new field that references need belongs above it.
      continue;
    } else if (key == "type") {
      std::string type = JsonText(value);
      paper.type = RisType(type);
      paper.document_type = DocumentType(type);
    } else if (key == "language") {
      paper.language = JsonText(value);
    } else if (key == "cited_by_count") {
      int64_t count = JsonInteger(value, -1);
      // The fallback -1 keeps an absent count apart from a real 0, which is written as "0".
      if (count >= 0) paper.cited_by = std::to_string(count);
    } else if (key == "keywords" && value.type() == json::json_type::array) {
      for (json::value keyword : value.get_array()) {
        if (keyword.type() != json::json_type::object) continue;
        for (json::field item : keyword.get_object()) {
          if (item.unescaped_key() == std::string_view("display_name")) {
            std::string text = OneLine(JsonText(item.value()));
            if (!text.empty()) paper.keywords.push_back(std::move(text));
          }
        }
      }
    } else if (key == "abstract_inverted_index" && value.type() == json::json_type::object) {
      paper.abstract = Abstract(value.get_object());
    } else if (key == "referenced_works_count") {
      extras.declared_references = JsonInteger(value, -1);
    } else if (key == "referenced_works" && value.type() == json::json_type::array) {
      extras.has_referenced_works = true;
      for (json::value id : value.get_array()) {
        std::string_view text = JsonView(id);
        uint64_t number = OpenAlexWorkNumber(text);
        extras.referenced.push_back(number);
        if (number == 0) extras.bad_ids.push_back(OneLine(text));
      }
    }
  }
  if (paper.title.empty()) paper.title = display_name;
  // Reached by cited works, whose "type" is not read, and by citing works without one.
  if (paper.type.empty()) paper.type = "JOUR";
}

}  // namespace

// Adds a work only after MapWork has read it through, so a record that throws on the way adds
// nothing to `cited` or to the record count.
void LoadOpenAlexCited(InputFile& file, CitedWorks& cited, InputFigures& figures) {
  figures.format = Format::kOpenAlex;
  ForEachJsonObject(file, figures, [&](json::object work, int) {
    Paper paper;
    WorkExtras extras;
    MapWork(work, /*citing=*/false, paper, extras);
    ++figures.records;
    cited.Add(paper, extras.number);
  });
}

void ReadOpenAlex(InputFile& file, CitedWorks& cited, const PaperSink& sink,
                  InputFigures& figures) {
  figures.format = Format::kOpenAlex;
  ForEachJsonObject(file, figures, [&](json::object work, int line) {
    Paper paper;
    paper.line = line;
    WorkExtras extras;
    MapWork(work, /*citing=*/true, paper, extras);
    paper.references.reserve(extras.referenced.size());
    // References keep the record's order. For W1 (found), a bad ID and W2 (not found, and not
    // missed before), the paper gets two references, the second with year 0, and its changes get
    // one line for W2 and one for the bad ID.
    for (uint64_t number : extras.referenced) {
      if (number == 0) continue;
      if (const CitedReference* found = cited.FindOpenAlex(number)) {
        paper.references.push_back(*found);
        continue;
      }
      // Never guessed: the reference stays, by its ID, without a year.
      ++figures.unresolved_references;
      std::string id = "W" + std::to_string(number);
      // Each missing reference counts, but its work only the first time: W2 cited by three papers
      // gives 3 unresolved references, 1 unresolved work and one line, in the first paper.
      if (cited.FirstMissing(number)) {
        ++figures.unresolved_works;
        paper.changes.push_back("referenced work " + id +
                                " is not among the cited works' records: written without a year");
      }
      paper.references.push_back({"https://openalex.org/" + id, 0});
    }
    for (const std::string& bad : extras.bad_ids) {
      paper.changes.push_back("referenced work \"" + bad + "\" is no OpenAlex work ID: left out");
    }
    // A list with only bad IDs doesn't come here, as `referenced` then holds zeros. The paper
    // itself still goes to the sink.
    if (extras.declared_references > 0 && extras.referenced.empty()) {
      figures.skipped.push_back({line, "work " + paper.eid + " declares " +
                                           std::to_string(extras.declared_references) +
                                           " references but lists none"});
    }
    paper.had_references_field = !paper.references.empty();
    // Counted once per paper that has references, not once per reference.
    if (paper.had_references_field) ++figures.cells_per_layout[static_cast<int>(Layout::kNone)];
    ++figures.records;
    // The paper lives only for this call, so the sink has to take what it keeps before it returns.
    sink(paper);
  });
}

}  // namespace refyears::convert
