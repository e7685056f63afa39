// The input form over a list of text fields (the year-range form). Each field
// stands where the cursor was when it was added and is as wide as its value's
// text. The editing rules are those of field_editor.h.
//
// On the screen the fields are shown in inverse video; "Ins" stands at row 0,
// column 60 while insert mode is on. Without the screen (plain lines) the keys
// come from standard input (key_decoder.h) and the end of input ends the form
// as Esc does. Keys typed at a terminal come after the rows are printed with
// the fields' texts. Keys from a pipe or a file: a field's row (its prompt,
// the text written before the field on its row) is printed before the keys of
// the field are read, and the field's text after them, when the cursor leaves
// it, so the lines show the years the keys left, not the ones the form started
// with; a field never entered is printed with its text at the end.
#pragma once

#include <string>
#include <vector>

namespace refyears {

struct GetField {
  int row = 0;
  int col = 0;
  std::string* value = nullptr;
  std::string plain_prompt;  // on plain lines, the text before the field on its row
};

// The list of input fields of the form being built; a reset empties it.
std::vector<GetField>& GETLIST();

// Adds an input field for *value at the cursor and shows its text there.
void AddGet(std::string* value);

// Runs the form over GETLIST() and leaves the texts stored in the values. It
// does not empty the list.
void ReadModal();

inline constexpr int kInsertRow = 0;
inline constexpr int kInsertCol = 60;

}  // namespace refyears
