#include "convert/ris_writer.h"

#include <vector>

#include "base/text_util.h"

namespace refyears::convert {

namespace {

// The phrases by which the run recognises its notes in any line that is not
// a title, source, volume, issue, ISSN, page, year or DOI line.
constexpr std::string_view kPhrases[] = {"Cited By (since 1996):", "Correspondence Address:",
                                         "Funding Details:", "Export Date:", "References:"};

// Where a blank goes before the colon of such a phrase in `value`, so that a
// value that happens to contain one is not taken for that note. Every phrase
// ends in its only colon and none ends another, so looking at the colons finds
// them all; values without a colon, most of them, cost one memchr.
std::vector<size_t> PhraseColons(std::string_view value) {
  std::vector<size_t> colons;
  for (size_t at = value.find(':'); at != std::string_view::npos; at = value.find(':', at + 1)) {
    for (std::string_view phrase : kPhrases) {
      if (at + 1 >= phrase.size() &&
          value.compare(at + 1 - phrase.size(), phrase.size(), phrase) == 0) {
        colons.push_back(at);
        break;
      }
    }
  }
  return colons;
}

// `value` with those blanks written in, in `out`; false (and `out` untouched)
// when it needs none.
bool DefusePhrases(std::string_view value, std::string& out) {
  if (value.find(':') == std::string_view::npos) return false;
  std::vector<size_t> colons = PhraseColons(value);
  if (colons.empty()) return false;
  out.clear();
  out.reserve(value.size() + colons.size());
  size_t from = 0;
  for (size_t colon : colons) {
    out.append(value.substr(from, colon - from));
    out += ' ';
    from = colon;
  }
  out.append(value.substr(from));
  return true;
}

// The text of one record, built line by line onto the end of `record`.
class RecordBuilder {
 public:
  explicit RecordBuilder(std::string& record) : record_(record) {}
  void Build(Paper& paper);

 private:
  void Tag(const char* tag, std::string_view value);
  // A value written with DefusePhrases applied; `what` names it in the change.
  void TaggedValue(const char* tag, std::string_view value, Paper& paper, const char* what);
  // A note whose phrases are defused without a change being logged.
  void Note(std::string_view prefix, std::string_view value);
  void References(Paper& paper);

  std::string& record_;
  std::string defused_;
};

}  // namespace

void AppendRecord(Paper& paper, std::string& out) { RecordBuilder(out).Build(paper); }

void RecordBuilder::Tag(const char* tag, std::string_view value) {
  record_ += tag;
  record_ += "  - ";
  record_ += value;
  record_ += '\n';
}

void RecordBuilder::TaggedValue(const char* tag, std::string_view value, Paper& paper,
                                const char* what) {
  if (value.empty()) return;
  if (DefusePhrases(value, defused_)) {
    paper.changes.push_back(std::string(what) +
                            ": a phrase of the notes written with a blank before its colon");
    value = defused_;
  }
  Tag(tag, value);
}

void RecordBuilder::Note(std::string_view prefix, std::string_view value) {
  record_ += "N1  - ";
  record_ += prefix;
  record_ += DefusePhrases(value, defused_) ? std::string_view(defused_) : value;
  record_ += '\n';
}

void RecordBuilder::Build(Paper& paper) {
  Tag("TY", paper.type.empty() ? std::string_view("JOUR") : std::string_view(paper.type));
  // Always a TI line: the run starts the paper's row at it, and without one
  // the paper's values would land in the previous paper's row.
  Tag("TI", paper.title);
  auto plain = [this](const char* tag, const std::string& value) {
    if (!value.empty()) Tag(tag, value);
  };
  plain("T2", paper.source_title);
  plain("J2", paper.abbreviated_source);
  plain("VL", paper.volume);
  plain("IS", paper.issue);
  plain("SP", paper.start_page);
  plain("EP", paper.end_page);
  plain("PY", paper.year);
  plain("DO", paper.doi);
  plain("SN", paper.issn);
  for (const std::string& author : paper.authors) TaggedValue("AU", author, paper, "author");
  for (const std::string& address : paper.addresses) TaggedValue("AD", address, paper, "address");
  TaggedValue("AB", paper.abstract, paper, "abstract");
  for (const std::string& keyword : paper.keywords) TaggedValue("KW", keyword, paper, "keyword");
  TaggedValue("PB", paper.publisher, paper, "publisher");
  if (!paper.cited_by.empty()) {
    std::string_view count(paper.cited_by);
    while (count.size() > 1 && count[0] == '0') count.remove_prefix(1);
    if (count.size() > 5) {
      paper.changes.push_back("citation count " + std::string(count) +
                              " is larger than the run's five-digit field holds; left out");
    } else {
      record_ += "N1  - Cited By (since 1996):";
      record_ += count;
      record_ += '\n';
    }
  }
  if (!paper.export_date.empty()) Note("Export Date: ", paper.export_date);
  TaggedValue("M3", paper.document_type, paper, "document type");
  for (auto& [tag, value] : paper.other_tags) TaggedValue(tag.c_str(), value, paper, "note");
  TaggedValue("LA", paper.language, paper, "language");
  // Some exports begin the address with an empty part ("; Q. Liu; ...").
  std::string_view correspondence = paper.correspondence;
  while (!correspondence.empty() && (correspondence[0] == ';' || correspondence[0] == ' ')) {
    correspondence.remove_prefix(1);
  }
  if (!correspondence.empty()) Note("Correspondence Address: ", correspondence);
  if (!paper.funding.empty()) Note("Funding Details: ", paper.funding);
  for (const std::string& note : paper.other_notes) TaggedValue("N1", note, paper, "note");
  References(paper);
  TaggedValue("UR", paper.url, paper, "URL");
  record_ += "ER  - \n\n";
}

void RecordBuilder::References(Paper& paper) {
  size_t count = paper.references.size();
  for (size_t i = 0; i < count; ++i) {
    std::string_view text = paper.references[i].text;
    if (i == 0) {
      if (DefusePhrases(text, defused_)) text = defused_;
      record_ += "N1  - References: ";
    } else {
      // The run ends the list at a line whose fifth byte is "-" (as in a tag
      // line): a name such as "Ruiz-Garcia" there gets a leading blank.
      auto fifth_is_hyphen = [&text](int blanks) {
        int at = 4 - blanks;  // where the fifth byte comes from after `blanks` blanks
        return at >= 0 && static_cast<size_t>(at) < text.size() && text[at] == '-';
      };
      int blanks = 0;
      while (fifth_is_hyphen(blanks)) ++blanks;
      if (blanks > 0) {
        record_.append(static_cast<size_t>(blanks), ' ');
        paper.changes.push_back("reference " + std::to_string(i + 1) +
                                ": a blank put in front, so that its hyphen is not read as a "
                                "tag line");
      }
    }
    record_ += text;
    if (i + 1 < count) record_ += "; ";
    record_ += '\n';
  }
}

}  // namespace refyears::convert
