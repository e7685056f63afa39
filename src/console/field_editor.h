// The editing rules of the two-field input form, free of any screen: a field
// is its text (fixed width, 4 in the year-range form), the cursor position in
// it, the text it had when the cursor entered it, and the insert mode, which
// the form carries from field to field. ApplyKey changes the field for one key
// and says what the form does next; FormState moves between the fields and
// stores their texts. Both are plain values, so every key can be tried without
// a terminal.
//
// Word moves and deletes take a word to be a run of non-blank characters:
//   Ctrl+Right  to the first character of the next word; when no word follows,
//               as End (but never to the left)
//   Ctrl+Left   to the first character of the word the cursor is in, or of the
//               word before it when the cursor is already on a word's first
//               character or on blanks; stays when there is none
//   Ctrl+T      deletes from the cursor up to the next word (or to the end):
//               the rest of the word and the blanks after it
//   Ctrl+Bksp   deletes from where Ctrl+Left goes up to the cursor; the cursor
//               goes there
//   End         just after the last non-blank character, at most the last
//               position
// A deletion moves the rest of the field left; blanks enter at its end.
#pragma once

#include <string>
#include <vector>

#include "console/keys.h"

namespace refyears {

struct FieldState {
  std::string text;   // always as wide as the field
  int pos = 0;        // 0 .. width - 1
  std::string entry;  // the text when the cursor entered the field
  bool insert = false;
};

enum class FormMove {
  kStay,       // the cursor stays in the field
  kNext,       // Tab, Down: to the next field; in the last field the cursor stays
  kEnterNext,  // Enter, or a character typed on the last position: to the next
               // field; in the last field the form ends
  kPrevious,   // Shift+Tab, Up: to the previous field; in the first it stays
  kFirst,      // Ctrl+Home: to the first field
  kEndStore,   // PgUp, PgDn, Ctrl+W: the form ends, the field's text is stored
  kEndEsc,     // Esc or the end of input: the form ends, the field has its
               // entry text back and nothing is stored
};

// Applies one key to the field. A field of width 0 takes no characters.
FormMove ApplyKey(FieldState& field, const KeyPress& key);

// The form over a list of field values. It starts in the first field, cursor
// on its first character, overwrite mode. A field's text is stored into its
// value when the cursor leaves it by any key but Esc, and only if it changed.
class FormState {
 public:
  explicit FormState(std::vector<std::string> values);

  // Applies one key; returns false once the form has ended (further keys are
  // ignored).
  bool Step(const KeyPress& key);

  bool ended() const { return ended_; }
  int current() const { return current_; }
  const FieldState& field() const { return field_; }
  bool insert() const { return field_.insert; }
  const std::vector<std::string>& values() const { return values_; }
  // The text each field shows now: the stored value, or for the current field
  // the text being edited.
  const std::string& Shown(int index) const;

 private:
  void Leave();
  void Enter(int index);

  std::vector<std::string> values_;
  int current_ = 0;
  FieldState field_;
  bool ended_ = false;
};

}  // namespace refyears
