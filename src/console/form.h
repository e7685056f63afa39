// The input form over a list of text fields (the year-range form). Each field
// stands where the cursor was when it was added and is as wide as its value's
// text. The editing rules are those of field_editor.h.
//
// On the screen the fields are shown in inverse video; "Ins" stands at row 0,
// column 60 while insert mode is on. Without the screen (plain lines) the
// fields are printed with their prompts and the keys come from standard input
// (key_decoder.h); the end of input ends the form as Esc does.
#pragma once

#include <string>
#include <vector>

namespace refyears {

struct GetField {
  int row = 0;
  int col = 0;
  std::string* value = nullptr;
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
