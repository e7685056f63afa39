// Scopus RIS exports of any year: classic ones with one note per N1 line and
// the cited references on the lines after "N1  - References:", current ones
// with the notes joined into one N1 line; several exports may be concatenated.
#include <string>
#include <vector>

#include "base/text_util.h"
#include "convert/input_reader.h"
#include "convert/paper_references.h"
#include "convert/ris_notes.h"
#include "reference/classic_text.h"

namespace refyears::convert {

namespace {

// Note names of Scopus's Chinese interface: references, citing documents.
constexpr std::string_view kChineseReferences = "\xE5\x8F\x82\xE8\x80\x83\xE6\x96\x87\xE7\x8C\xAE:";
constexpr std::string_view kChineseCitedBy = "\xE6\x96\xBD\xE5\xBC\x95\xE6\x96\x87\xE7\x8C\xAE";

// The blank after the hyphen is not required, so a bare "ER  -" of five bytes still counts. The
// second byte may be a digit for tags such as T2 and N1.
bool IsTagLine(std::string_view line) {
  return line.size() >= 5 && IsAsciiUpper(line[0]) &&
         (IsAsciiUpper(line[1]) || IsAsciiDigit(line[1])) && line.substr(2, 3) == "  -";
}

// The count of a "Cited By ...: N" note, digits only.
std::string CountAfterColon(std::string_view note) {
  // Starting after the colon skips the year in "Cited By (since 1996):12", which gives "12";
  // without a colon the note is read from its beginning. The result is empty when the text read
  // does not begin with a digit.
  size_t colon = note.find(':');
  std::string_view rest = colon == std::string_view::npos ? note : Trim(note.substr(colon + 1));
  size_t digits = 0;
  while (digits < rest.size() && IsAsciiDigit(rest[digits])) ++digits;
  return std::string(rest.substr(0, digits));
}

std::string AfterColon(std::string_view note) {
  // Without a colon, find returns npos and npos + 1 wraps to 0, so the whole note comes back.
  size_t colon = note.find(':');
  return std::string(Trim(note.substr(colon + 1)));
}

// RIS type codes are capitals and digits: JOUR, CONF, CHAP, BOOK, GEN, ...
bool IsRisTypeCode(std::string_view value) {
  if (value.empty() || value.size() > 6) return false;
  for (char c : value) {
    if (!IsAsciiUpper(c) && !IsAsciiDigit(c)) return false;
  }
  return true;
}

// The EID inside a Scopus record URL ("...record.uri?eid=2-s2.0-85126271708&...").
std::string EidOfUrl(std::string_view url) {
  size_t at = url.find("eid=");
  if (at == std::string_view::npos) return "";
  std::string_view rest = url.substr(at + 4);
  return std::string(rest.substr(0, rest.find('&')));
}

// Assembles one paper at a time from lines fed in file order. A tag line opens, fills or closes
// the record; an untagged line continues either the reference list or the value last written.
// Reference lines are collected apart and taken to pieces only when the record is emitted. End
// must follow the last line, or a final record without ER is lost.
class RisRecordReader {
 public:
  RisRecordReader(const PaperSink& sink, InputFigures& figures) : sink_(sink), figures_(figures) {}

  void Line(std::string_view line, int number) {
    if (IsTagLine(line)) {
      // A tag line closes the reference list; Note opens it again when this line turns out to hold
      // a references note.
      in_references_ = false;
      std::string tag(line.substr(0, 2));
      std::string value = OneLine(line.substr(5));
      // The value tells the two uses apart: a second "TY  - CONF" starts a new record, while "TY
      // - Article" stays within the open one.
      if (tag == "TY" && in_record_ && !IsRisTypeCode(value)) {
        // The 2016 Chinese interface writes the document type as a second TY.
        paper_.document_type = value;
      } else if (tag == "TY") {
        // An open record that has no ER is handed on here, before Begin wipes it.
        if (in_record_) Emit();
        Begin(value, number);
      } else if (!in_record_) {
        // A record whose TY was cut away by hand: it begins at its first tag.
        if (tag == "ER") return;
        Begin("JOUR", number);
        Apply(tag, value);
      } else if (tag == "ER") {
        Emit();
      } else {
        Apply(tag, value);
      }
      return;
    }
    if (!in_record_) return;
    std::string_view text = Trim(line);
    if (text.empty()) return;
    if (in_references_) {
      AddReferenceLine(text);
    } else if (last_value_ != nullptr) {
      // A value wrapped onto the next line.
      *last_value_ += ' ';
      *last_value_ += OneLine(text);
    }
  }

  void End() {
    if (in_record_) Emit();
  }

 private:
  void Begin(const std::string& type, int number) {
    paper_ = Paper();
    paper_.type = type;
    paper_.line = number;
    reference_lines_.clear();
    in_record_ = true;
    last_value_ = nullptr;
  }

  // Removes the separator left at a line's end, so "Proc. IEEE, 104; " is stored as "Proc. IEEE,
  // 104". A line of nothing but separators adds no reference.
  void AddReferenceLine(std::string_view text) {
    while (!text.empty() && (text.back() == ';' || text.back() == ' ')) text.remove_suffix(1);
    if (!text.empty()) reference_lines_.emplace_back(OneLine(text));
  }

  void Apply(const std::string& tag, const std::string& value) {
    // Cleared first because some branches return without setting it, such as N1 or a repeated
    // source title. Otherwise a wrapped line after them would be appended to the value of an
    // earlier tag.
    last_value_ = nullptr;
    std::string* field = nullptr;
    if (tag == "TI" || tag == "T1") {
      field = &paper_.title;
    } else if (tag == "T2" || tag == "JO" || tag == "JF") {
      // The first non-empty source title wins, whereas the other single-valued fields take the
      // last value seen.
      if (!paper_.source_title.empty()) return;
      field = &paper_.source_title;
    } else if (tag == "J2" || tag == "JA") {
      field = &paper_.abbreviated_source;
    } else if (tag == "VL") {
      field = &paper_.volume;
    } else if (tag == "IS") {
      field = &paper_.issue;
    } else if (tag == "SP") {
      field = &paper_.start_page;
    } else if (tag == "EP") {
      field = &paper_.end_page;
    } else if (tag == "PY" || tag == "Y1") {
      field = &paper_.year;
    } else if (tag == "DO") {
      field = &paper_.doi;
    } else if (tag == "SN") {
      field = &paper_.issn;
    } else if (tag == "AB" || tag == "N2") {
      field = &paper_.abstract;
    } else if (tag == "PB") {
      field = &paper_.publisher;
    } else if (tag == "M3") {
      field = &paper_.document_type;
    } else if (tag == "LA") {
      field = &paper_.language;
    } else if (tag == "UR") {
      field = &paper_.url;
      if (paper_.eid.empty()) paper_.eid = EidOfUrl(value);
    } else if (tag == "AU" || tag == "A1") {
      paper_.authors.push_back(value);
      // The next push_back may move the strings, but by then Apply has cleared this pointer and
      // sets it afresh.
      last_value_ = &paper_.authors.back();
      return;
    } else if (tag == "AD") {
      paper_.addresses.push_back(value);
      last_value_ = &paper_.addresses.back();
      return;
    } else if (tag == "KW") {
      paper_.keywords.push_back(value);
      last_value_ = &paper_.keywords.back();
      return;
    } else if (tag == "N1") {
      for (const std::string& note : SplitJoinedNote(value)) Note(note);
      return;
    } else {
      paper_.other_tags.emplace_back(tag, value);
      last_value_ = &paper_.other_tags.back().second;
      return;
    }
    *field = value;
    last_value_ = field;
  }

  void Note(const std::string& note) {
    if (StartsWith(note, "Cited By") || StartsWith(note, kChineseCitedBy)) {
      paper_.cited_by = CountAfterColon(note);
    } else if (StartsWith(note, "Export Date:")) {
      paper_.export_date = AfterColon(note);
    } else if (StartsWith(note, "Correspondence Address")) {
      paper_.correspondence = AfterColon(note);
    } else if (StartsWith(note, "Funding details:") || StartsWith(note, "Funding Details:")) {
      // Several funding notes in one record are joined with "; " instead of replacing each other.
      if (!paper_.funding.empty()) paper_.funding += "; ";
      paper_.funding += AfterColon(note);
    } else if (StartsWith(note, "References:") || StartsWith(note, kChineseReferences)) {
      // The Chinese interface of 2016 names the list "参考文献:".
      paper_.had_references_field = true;
      in_references_ = true;
      // The first reference may share the line with the note's name. When nothing follows the
      // colon nothing is added, and the list begins on the next line.
      AddReferenceLine(Trim(std::string_view(note).substr(note.find(':') + 1)));
    } else {
      if (StartsWith(note, "Publication Stage:")) {
        // The stage sets the flag, and the note is still kept with the other notes below.
        paper_.in_press = FoldKey(AfterColon(note)) == "articleinpress";
      }
      paper_.other_notes.push_back(note);
    }
  }

  void Emit() {
    std::vector<reference::Parts> references;
    references.reserve(reference_lines_.size());
    for (const std::string& text : reference_lines_)
      references.push_back(reference::ClassicParts(text));
    AddReferences(paper_, std::move(references));
    // Counts papers that have references, one each, not the references themselves.
    if (!reference_lines_.empty()) ++figures_.cells_per_layout[static_cast<int>(Layout::kClassic)];
    ++figures_.records;
    sink_(paper_);
    in_record_ = false;
    in_references_ = false;
    last_value_ = nullptr;
  }

  const PaperSink& sink_;
  InputFigures& figures_;
  Paper paper_;
  std::vector<std::string> reference_lines_;
  bool in_record_ = false;
  bool in_references_ = false;
  // Points into paper_, or is null when an untagged line has no value to extend.
  std::string* last_value_ = nullptr;
};

}  // namespace

void ReadScopusRis(InputFile& file, const PaperSink& sink, InputFigures& figures) {
  figures.format = Format::kScopusRis;
  LineReader lines(file);
  RisRecordReader records(sink, figures);
  std::string line;
  while (lines.Next(line)) records.Line(line, lines.line_number());
  records.End();
}

}  // namespace refyears::convert
