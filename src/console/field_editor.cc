/*
 * Edits fixed-width text fields key by key and moves between them. FormState::Step passes a key to
 * ApplyKey, which changes the current field's working copy and answers with a FormMove; Step then
 * stores the copy with Leave, loads another field with Enter, or ends the form. The edits keep the
 * text's width unchanged, because positions are computed from it.
 */
#include "console/field_editor.h"

#include <algorithm>
#include <utility>

namespace refyears {
namespace {

int Width(const FieldState& f) { return static_cast<int>(f.text.size()); }
// Width 0 gives 0 rather than -1, so the cursor position never becomes negative.
int LastPos(const FieldState& f) { return std::max(0, Width(f) - 1); }
bool Blank(const FieldState& f, int i) { return f.text[i] == ' '; }

// Removes the characters [from, to) and fills the end with blanks.
void DeleteSpan(FieldState& f, int from, int to) {
  // An empty span, as when no earlier word was found, changes nothing. Otherwise as many blanks
  // are added as characters go: deleting [1, 2) from "1995" leaves "195 ".
  if (to <= from) return;
  f.text.erase(from, to - from);
  f.text.append(to - from, ' ');
}

// Just after the last non-blank character, at most the last position.
int EndPos(const FieldState& f) {
  int after_last = Width(f);
  while (after_last > 0 && Blank(f, after_last - 1)) --after_last;
  // In a field of width 4, "19  " gives 2, while the full "1995" gives 3 and not 4.
  return std::min(after_last, LastPos(f));
}

// The first character of the next word, or the width when none follows.
int NextWordStart(const FieldState& f) {
  int i = f.pos;
  while (i < Width(f) && !Blank(f, i)) ++i;
  while (i < Width(f) && Blank(f, i)) ++i;
  return i;
}

// The first character of the word the cursor is in (when not already on it),
// else of the word before; the cursor position itself when there is none.
int PreviousWordStart(const FieldState& f) {
  int i = f.pos;
  while (i > 0 && Blank(f, i - 1)) --i;
  // At 0 there are only blanks, or nothing, before the cursor, so the result equals f.pos and
  // Ctrl+Backspace deletes an empty span.
  if (i == 0) return (Width(f) > 0 && !Blank(f, 0)) ? 0 : f.pos;
  while (i > 0 && !Blank(f, i - 1)) --i;
  return i;
}

FormMove Type(FieldState& f, unsigned char ch) {
  if (Width(f) == 0) return FormMove::kStay;
  if (f.insert) {
    // Typing 2 at position 0 of "1995" makes "21995", and dropping the last character gives
    // "2199".
    f.text.insert(f.text.begin() + f.pos, static_cast<char>(ch));
    f.text.pop_back();  // the last character drops out
  } else {
    f.text[f.pos] = static_cast<char>(ch);
  }
  // The cursor is not moved past the end; the form is told to go on instead, so a fourth character
  // in a field of width 4 acts like Enter.
  if (f.pos == LastPos(f)) return FormMove::kEnterNext;
  ++f.pos;
  return FormMove::kStay;
}

}  // namespace

FormMove ApplyKey(FieldState& f, const KeyPress& key) {
  switch (key.key) {
    case Key::kChar:
      return Type(f, key.ch);
    case Key::kEnter:
      return FormMove::kEnterNext;
    case Key::kTab:
    case Key::kDown:
      return FormMove::kNext;
    case Key::kShiftTab:
    case Key::kUp:
      return FormMove::kPrevious;
    case Key::kCtrlHome:
      return FormMove::kFirst;
    case Key::kPgUp:
    case Key::kPgDn:
    case Key::kCtrlW:
      return FormMove::kEndStore;
    case Key::kEsc:
    case Key::kEndOfInput:
      f.text = f.entry;
      return FormMove::kEndEsc;
    case Key::kLeft:
      if (f.pos > 0) --f.pos;
      break;
    case Key::kRight:
      if (f.pos < LastPos(f)) ++f.pos;
      break;
    case Key::kHome:
      f.pos = 0;
      break;
    case Key::kEnd:
      f.pos = EndPos(f);
      break;
    case Key::kCtrlRight: {
      int next = NextWordStart(f);
      // The max keeps a cursor in the trailing blanks from jumping back: in "19  " at position 3,
      // EndPos is 2 and the cursor stays at 3.
      f.pos = next < Width(f) ? next : std::max(f.pos, EndPos(f));
      break;
    }
    case Key::kCtrlLeft:
      f.pos = PreviousWordStart(f);
      break;
    case Key::kBackspace:
      if (f.pos > 0) {
        DeleteSpan(f, f.pos - 1, f.pos);
        --f.pos;
      }
      break;
    case Key::kDel:
      if (Width(f) > 0) DeleteSpan(f, f.pos, f.pos + 1);
      break;
    case Key::kCtrlT:
      DeleteSpan(f, f.pos, NextWordStart(f));
      break;
    case Key::kCtrlBackspace: {
      // Found before the deletion, which shifts the text that the search reads.
      int start = PreviousWordStart(f);
      DeleteSpan(f, start, f.pos);
      f.pos = start;
      break;
    }
    case Key::kCtrlY:
      // Count and replacement length are equal, so the width holds.
      if (Width(f) > 0) f.text.replace(f.pos, Width(f) - f.pos, Width(f) - f.pos, ' ');
      break;
    case Key::kCtrlU:
      f.text = f.entry;
      break;
    case Key::kIns:
      f.insert = !f.insert;
      break;
    case Key::kNone:
    case Key::kResize:
      break;
  }
  return FormMove::kStay;
}

FormState::FormState(std::vector<std::string> values) : values_(std::move(values)) {
  if (values_.empty()) {
    ended_ = true;
  } else {
    Enter(0);
  }
}

const std::string& FormState::Shown(int index) const {
  // Edits live in field_ until Leave stores them. Once the form has ended, the stored value is
  // shown, which after Esc is the text without the unfinished edit.
  return index == current_ && !ended_ ? field_.text : values_[index];
}

void FormState::Leave() {
  if (field_.text != values_[current_]) values_[current_] = field_.text;
}

void FormState::Enter(int index) {
  // The insert flag is left alone here, which is how the mode carries over to the next field.
  current_ = index;
  field_.text = values_[index];
  field_.entry = field_.text;
  field_.pos = 0;
}

bool FormState::Step(const KeyPress& key) {
  if (ended_) return false;
  int last = static_cast<int>(values_.size()) - 1;
  switch (ApplyKey(field_, key)) {
    case FormMove::kStay:
      break;
    case FormMove::kNext:
      if (current_ < last) {
        Leave();
        Enter(current_ + 1);
      }
      break;
    case FormMove::kEnterNext:
      // Leave has to come before Enter, which overwrites field_ and would lose the edit. In the
      // last field it stores the text before the form ends.
      Leave();
      if (current_ < last) {
        Enter(current_ + 1);
      } else {
        ended_ = true;
      }
      break;
    case FormMove::kPrevious:
      if (current_ > 0) {
        Leave();
        Enter(current_ - 1);
      }
      break;
    case FormMove::kFirst:
      // In the first field this stores the edit and enters the field anew, so a later Ctrl+U or
      // Esc goes back to the edited text.
      Leave();
      Enter(0);
      break;
    case FormMove::kEndStore:
      Leave();
      ended_ = true;
      break;
    case FormMove::kEndEsc:
      ended_ = true;  // the field's entry text is back; nothing is stored
      break;
  }
  return !ended_;
}

}  // namespace refyears
