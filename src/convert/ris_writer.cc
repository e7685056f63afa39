#include "convert/ris_writer.h"

#include "convert/text_util.h"

namespace refyears::convert {

namespace {

// The phrases by which the run recognises its notes in any line that is not
// a title, source, volume, issue, ISSN, page, year or DOI line.
constexpr std::string_view kPhrases[] = {"Cited By (since 1996):", "Correspondence Address:",
                                         "Funding Details:", "Export Date:", "References:"};

// Writes a blank before the colon of every such phrase in `value`, so that a
// value that happens to contain one is not taken for that note. True when it
// changed anything.
bool DefusePhrases(std::string& value) {
  bool changed = false;
  for (std::string_view phrase : kPhrases) {
    for (size_t at = value.find(phrase); at != std::string::npos;
         at = value.find(phrase, at + phrase.size())) {
      value.insert(at + phrase.size() - 1, " ");
      changed = true;
    }
  }
  return changed;
}

// The text of one record, built line by line.
class RecordBuilder {
 public:
  void Build(Paper& paper);
  std::string& record() { return record_; }

 private:
  void Tag(const char* tag, const std::string& value);
  void TaggedValue(const char* tag, std::string value, Paper& paper, const char* what);
  void References(Paper& paper);

  std::string record_;
};

}  // namespace

void FormatRecord(Paper& paper) {
  RecordBuilder builder;
  builder.Build(paper);
  paper.ris = std::move(builder.record());
}

void RisWriter::Write(Paper& paper) {
  if (paper.ris.empty()) FormatRecord(paper);
  out_.Write(paper.ris);
}

void RecordBuilder::Tag(const char* tag, const std::string& value) {
  record_ += tag;
  record_ += "  - ";
  record_ += value;
  record_ += '\n';
}

void RecordBuilder::TaggedValue(const char* tag, std::string value, Paper& paper,
                                const char* what) {
  if (value.empty()) return;
  if (DefusePhrases(value)) {
    paper.changes.push_back(std::string(what) +
                            ": a phrase of the notes written with a blank before its colon");
  }
  Tag(tag, value);
}

void RecordBuilder::Build(Paper& paper) {
  record_.clear();
  Tag("TY", paper.type.empty() ? "JOUR" : paper.type);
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
    std::string count(paper.cited_by);
    while (count.size() > 1 && count[0] == '0') count.erase(0, 1);
    if (count.size() > 5) {
      paper.changes.push_back("citation count " + count +
                              " is larger than the run's five-digit field holds; left out");
    } else {
      Tag("N1", "Cited By (since 1996):" + count);
    }
  }
  if (!paper.export_date.empty()) {
    std::string date = paper.export_date;
    DefusePhrases(date);
    Tag("N1", "Export Date: " + date);
  }
  TaggedValue("M3", paper.document_type, paper, "document type");
  for (auto& [tag, value] : paper.other_tags) TaggedValue(tag.c_str(), value, paper, "note");
  TaggedValue("LA", paper.language, paper, "language");
  // Some exports begin the address with an empty part ("; Q. Liu; ...").
  std::string_view correspondence = paper.correspondence;
  while (!correspondence.empty() && (correspondence[0] == ';' || correspondence[0] == ' ')) {
    correspondence.remove_prefix(1);
  }
  if (!correspondence.empty()) {
    std::string address(correspondence);
    DefusePhrases(address);
    Tag("N1", "Correspondence Address: " + address);
  }
  if (!paper.funding.empty()) {
    std::string funding = paper.funding;
    DefusePhrases(funding);
    Tag("N1", "Funding Details: " + funding);
  }
  for (const std::string& note : paper.other_notes) TaggedValue("N1", note, paper, "note");
  References(paper);
  TaggedValue("UR", paper.url, paper, "URL");
  record_ += "ER  - \n\n";
}

void RecordBuilder::References(Paper& paper) {
  size_t count = paper.references.size();
  for (size_t i = 0; i < count; ++i) {
    std::string text = paper.references[i].text;
    if (i == 0) {
      DefusePhrases(text);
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
        text.insert(0, blanks, ' ');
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
