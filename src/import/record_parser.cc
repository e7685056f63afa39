#include "import/record_parser.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/text.h"
#include "import/author_address_keyword.h"
#include "import/references.h"
#include "import/staged_rows.h"
#include "import/staging_cursor.h"
#include "storage/layouts.h"
#include "storage/workareas.h"

namespace refyears {
namespace {

constexpr int kStagingArea = area::kStaging;
constexpr int kPaperArea = area::kPapers;
constexpr std::string_view kLongLineMarker = "|||";
constexpr std::string_view kContinuationPointer = "      ";

// The state of the walk.
struct Walk {
  Walk(Table& staging, std::unique_ptr<StagedRows> rows) : cursor(staging, std::move(rows)) {}
  Walk(Table& staging, std::unique_ptr<StagedRows> rows, ParallelLoad& load)
      : cursor(staging, std::move(rows), load) {}

  StagingCursor cursor;
  int64_t n = 1;               // the paper counter
  Text paper = "n1";           // "n" + LTRIM(STR(n))
  Text type;                   // the current paper's type, from its "TY" line
  bool has_paper_row = false;  // the current record has met its "TI" line
};

// ---------------------------------------------------------------------------
// Actions. `value` is the record value; `target` the `ti` field to fill.

using Action = void (*)(Walk& walk, const Text& value, std::string_view target);

// Writes a field of the current paper's row; dropped while the record has no
// row of its own yet.
void PutPaperField(Walk& walk, std::string_view target, std::string_view text) {
  if (!walk.has_paper_row) return;
  DBSELECTAREA(kPaperArea);
  FieldPut(target, text);
}

void NewPaperRow(Walk& walk, const Text& value, std::string_view) {
  DBSELECTAREA(kPaperArea);
  DBAPPEND();
  FieldPut("nr", walk.paper);
  FieldPut("ti", value);
  FieldPut("type", walk.type);
  walk.has_paper_row = true;
}

void SetField(Walk& walk, const Text& value, std::string_view target) {
  PutPaperField(walk, target, value);
}

void SetWithoutSlashes(Walk& walk, const Text& value, std::string_view target) {
  PutPaperField(walk, target, STRTRAN(value, "/", ""));
}

// The number after the first ":", 0 when none follows.
void SetCitedBy(Walk& walk, const Text& value, std::string_view target) {
  if (!walk.has_paper_row) return;
  DBSELECTAREA(kPaperArea);
  FieldPut(target, VAL(SUBSTR(value, AT(":", value) + 1)));
}

// The text from the second character after the first ":".
void SetAfterColon(Walk& walk, const Text& value, std::string_view target) {
  PutPaperField(walk, target, SUBSTR(value, AT(":", value) + 2));
}

void AuthorRow(Walk& walk, const Text& value, std::string_view) {
  AppendAuthorRow(walk.paper, value);
}

void AddressRow(Walk& walk, const Text& value, std::string_view) {
  AppendAddressRow(walk.paper, value);
}

void KeywordRow(Walk& walk, const Text& value, std::string_view) {
  AppendKeywordRow(walk.paper, value);
}

void ReferenceList(Walk& walk, const Text& value, std::string_view) {
  ReadReferenceList(walk.paper, value, walk.cursor);
}

// A type line begins the next paper, which has no row until its "TI" line.
void NextPaper(Walk& walk, const Text& value, std::string_view) {
  ++walk.n;
  walk.paper = "n" + LTRIM(STR(walk.n));
  walk.type = value;
  walk.has_paper_row = false;
}

// ---------------------------------------------------------------------------
// The dispatch table, in the order in which its tests are made.

enum class Where { kPointer, kField };

struct Rule {
  Where where;            // tags are looked for in `pointer`, phrases in `field`
  std::string_view text;  // the tag or phrase; case-sensitive
  Action action;
  std::string_view target;
  size_t value_limit = 0;  // how much of the record value the action can use; 0: all
};

// The phrase actions take the text after the value's first ":", which lies in
// the record's own 999 bytes since its phrase does, and keep at most 120
// characters of it: a few thousand bytes of a long line are all they read.
// Without the limit every continuation record of a long line of phrases would
// join the whole rest of the line again.
constexpr size_t kAfterPhrase = 4096;

constexpr Rule kDispatch[] = {
    {Where::kPointer, "TI", NewPaperRow, ""},
    {Where::kPointer, "T2", SetField, "jf"},
    {Where::kPointer, "J2", SetField, "ja"},
    {Where::kPointer, "VL", SetField, "vol"},
    {Where::kPointer, "IS", SetField, "is"},
    {Where::kPointer, "SN", SetField, "sn"},
    {Where::kPointer, "SP", SetField, "bp"},
    {Where::kPointer, "EP", SetField, "ep"},
    {Where::kPointer, "PY", SetWithoutSlashes, "py"},
    {Where::kPointer, "DO", SetField, "doi"},
    {Where::kField, "Cited By (since 1996):", SetCitedBy, "tc", kAfterPhrase},
    {Where::kPointer, "UR", SetField, "url"},
    {Where::kField, "Correspondence Address:", SetAfterColon, "corradr", kAfterPhrase},
    {Where::kField, "Funding Details:", SetAfterColon, "funding", kAfterPhrase},
    {Where::kPointer, "LA", SetField, "la"},
    {Where::kField, "Export Date:", SetAfterColon, "exp", kAfterPhrase},
    {Where::kPointer, "AU", AuthorRow, ""},
    {Where::kPointer, "AD", AddressRow, ""},
    {Where::kPointer, "KW", KeywordRow, ""},
    {Where::kField, "References:", ReferenceList, ""},
    {Where::kPointer, "TY", NextPaper, ""},
    {Where::kPointer, "AB", SetField, "abs"},
};
static_assert(std::size(kDispatch) == 22);
static_assert(std::size(kDispatch) <= 32, "the phrases found are bits of one word");

constexpr bool EveryPhraseEndsInAColon() {
  for (const Rule& rule : kDispatch) {
    if (rule.where == Where::kField && (rule.text.empty() || rule.text.back() != ':')) return false;
  }
  return true;
}
static_assert(EveryPhraseEndsInAColon(), "the phrase scan looks only before each ':'");

// The phrases of the table that `field` holds, as bits by rule position, found
// in one scan: every phrase ends in ':', so each ':' of the field is the only
// place where one can end. The field comes trimmed: the blanks after its last
// other byte hold no ':'.
uint32_t PhrasesIn(std::string_view field) {
  uint32_t found = 0;
  for (size_t colon = field.find(':'); colon != std::string_view::npos;
       colon = field.find(':', colon + 1)) {
    const std::string_view before = field.substr(0, colon + 1);
    for (size_t i = 0; i < std::size(kDispatch); ++i) {
      const Rule& rule = kDispatch[i];
      if (rule.where == Where::kField && before.ends_with(rule.text)) found |= uint32_t{1} << i;
    }
  }
  return found;
}

constexpr bool EveryTagIsTwoBytes() {
  for (const Rule& rule : kDispatch) {
    if (rule.where == Where::kPointer && rule.text.size() != 2) return false;
  }
  return true;
}
static_assert(EveryTagIsTwoBytes(), "the tag tests compare byte pairs");

// The pairs of neighbouring bytes of the pointer: a two-byte tag lies in the
// pointer exactly when it is one of them. Made once per record, they spare
// each of the tag tests a search of the pointer.
class PointerPairs {
 public:
  explicit PointerPairs(std::string_view pointer) : pointer_(pointer) {
    if (pointer.size() > kMaxPairs + 1) return;  // a wider pointer is searched
    for (size_t i = 0; i + 1 < pointer.size(); ++i)
      pairs_[count_++] = Pair(pointer[i], pointer[i + 1]);
  }
  bool Has(std::string_view tag) const {
    if (pointer_.size() > kMaxPairs + 1) return Contains(pointer_, tag);
    const uint16_t pair = Pair(tag[0], tag[1]);
    for (size_t i = 0; i < count_; ++i) {
      if (pairs_[i] == pair) return true;
    }
    return false;
  }

 private:
  static constexpr size_t kMaxPairs = 7;
  static uint16_t Pair(char a, char b) {
    return static_cast<uint16_t>(static_cast<unsigned char>(a) << 8 |
                                 static_cast<unsigned char>(b));
  }
  std::string_view pointer_;
  uint16_t pairs_[kMaxPairs] = {};
  size_t count_ = 0;
};

const Rule* FirstRuleFor(std::string_view pointer, std::string_view field) {
  const PointerPairs pairs(pointer);
  std::optional<uint32_t> phrases;  // scanned when the first phrase test is reached
  for (size_t i = 0; i < std::size(kDispatch); ++i) {
    const Rule& rule = kDispatch[i];
    if (rule.where == Where::kPointer) {
      if (pairs.Has(rule.text)) return &rule;
      continue;
    }
    if (!phrases) phrases = PhrasesIn(field);
    if (*phrases & (uint32_t{1} << i)) return &rule;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The record value.

// The trimmed `field` of the current record; when it holds the long-line
// marker, joined with the next record's, and so on for as long as the piece
// joined last holds the marker. Then every marker is removed and the cursor
// returns to the record where the join began. Past the last record a piece
// reads blank, which ends the join.
//
// The first two records joined may be any records (a line can hold "|||" in
// its own text); from the third on only continuation records (six blanks in
// `pointer`) are joined, which are the pieces of one long line. So a run of
// tag lines that each hold "|||" joins at most three, while a long line is
// joined whole. A `limit` > 0 ends the join once that many bytes are held.
// `trimmed` is the current record's `field`, trimmed.
Text RecordValue(StagingCursor& cursor, std::string_view trimmed, size_t limit) {
  Text value(trimmed);
  if (!Contains(value, kLongLineMarker)) return value;
  const int64_t start = cursor.RecNo();
  int joined = 0;
  bool continued = true;
  while (continued && (limit == 0 || value.size() < limit)) {
    cursor.Skip(1);
    if (joined >= 2 && cursor.pointer() != kContinuationPointer) break;
    const std::string_view piece = cursor.trimmed_field();  // valid until the next move
    continued = Contains(piece, kLongLineMarker);
    value += piece;
    ++joined;
  }
  cursor.GoTo(start);
  return STRTRAN(value, kLongLineMarker, "");
}

// The type of the first paper: the trimmed `field` of its type line, from the
// text after its first "- " when it holds one (a line shifted right by two to
// four bytes, by a byte-order mark for example, has its "- " there).
Text FirstType(std::string_view field) {
  Text type = TRIM(field);
  if (Contains(type, "- ")) type = SUBSTR(type, AT("- ", type) + 2);
  return type;
}

// Hands the record to the rule's action, noting the line of the call, so
// that a failure inside the action is traced to it.
void TakeRecord(const Rule& rule, Walk& walk, const Text& value,
                CallSite where = CallSite::Here()) {
  NoteCall(where);
  rule.action(walk, value, rule.target);
}

// The walk begins at the first record. The table goes there itself only
// when no load runs beside the walk; the line is noted all the same.
void GoToFirstRecord(const ParallelLoad* load, CallSite where = CallSite::Here()) {
  if (load == nullptr) {
    DBGOTOP(where);  // an empty area is the engine's "Workarea not in use"
  } else {
    NoteCall(where);
  }
}

}  // namespace

void ParseRecords(CallSite caller) { ParseRecords(StagedText(), caller); }

void ParseRecords(const StagedText& staged, CallSite caller) {
  StagingState state{staged, nullptr};
  ParseRecords(state, caller);
}

void ParseRecords(StagingState& state, CallSite caller) {
  CallLevel level("ParseRecords", caller);
  DBSELECTAREA(kStagingArea);
  GoToFirstRecord(state.load.get());
  Table* staging = CurrentTable();
  if (staging == nullptr) return;
  ParallelLoad* load = state.load.get();
  Walk walk = load == nullptr
                  ? Walk(*staging, StagedRows::For(state.staged, *staging))
                  : Walk(*staging, StagedRows::Of(load->file(), load->identity(), *staging), *load);
  StagingCursor& cursor = walk.cursor;

  while (!cursor.Eof() && !Contains(cursor.pointer(), "TY")) cursor.Skip(1);
  walk.type = FirstType(cursor.field());
  cursor.Skip(1);

  while (!cursor.Eof()) {
    // The value is built only for a record that a rule takes: building it
    // leaves the cursor where it was, so nothing else depends on it.
    // The field is trimmed once, for the phrase tests and the value alike.
    const std::string_view field = cursor.trimmed_field();
    if (const Rule* rule = FirstRuleFor(cursor.pointer(), field)) {
      const Text value = RecordValue(cursor, field, rule->value_limit);
      TakeRecord(*rule, walk, value);
    }
    DBSELECTAREA(kStagingArea);
    cursor.Skip(1);
  }
  if (load != nullptr) {
    state.staged = cursor.Attach();
    state.load.reset();
  }
}

}  // namespace refyears
