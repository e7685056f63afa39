/*
 * Cuts one joined N1 text into its notes, scanning for "; " and cutting only where a known note
 * name follows, so that semicolons inside an address or a funding text stay put. The pieces keep
 * their order; they are trimmed, and empty ones are dropped.
 */
#include "convert/ris_notes.h"

#include "base/text_util.h"

namespace refyears::convert {

namespace {

// Matched as exact, case-sensitive prefixes, hence the two spellings of the funding names. A note
// whose name is not listed stays attached to the one before it.
constexpr std::string_view kNoteNames[] = {
    "Export Date:",
    "Cited By",
    "Correspondence Address:",
    "Funding details:",
    "Funding Details:",
    "Funding text",
    "Funding Text",
    "Conference name:",
    "Conference date:",
    "Conference location:",
    "Conference code:",
    "CODEN:",
    "Sponsors:",
    "Publisher:",
    "PubMed ID:",
    "Molecular Sequence Numbers:",
    "Chemicals/CAS:",
    "Tradenames:",
    "Manufacturers:",
    "Language of Original Document:",
    "Art. No.:",
    "Source:",
    "Document Type:",
    "Publication Stage:",
    "Open Access:",
    "References:",
    "Original language title:",
    "Abbreviated Source Title:",
    "Correspondence Address",
};

bool StartsNote(std::string_view text) {
  for (std::string_view name : kNoteNames) {
    if (StartsWith(text, name)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> SplitJoinedNote(std::string_view note) {
  std::vector<std::string> notes;
  note = Trim(note);
  size_t start = 0;
  if (!StartsWith(note, "References:")) {
    // A rejected separator leaves `start` where it was: "A; b; CODEN: X" gives "A; b" and "CODEN:
    // X".
    for (size_t at = note.find("; "); at != std::string_view::npos; at = note.find("; ", at + 2)) {
      std::string_view after = note.substr(at + 2);
      if (!StartsNote(after)) continue;
      std::string_view piece = Trim(note.substr(start, at - start));
      if (!piece.empty()) notes.emplace_back(piece);
      start = at + 2;
      if (StartsWith(after, "References:")) break;  // the rest is the reference list
    }
  }
  std::string_view last = Trim(note.substr(start));
  if (!last.empty()) notes.emplace_back(last);
  return notes;
}

}  // namespace refyears::convert
