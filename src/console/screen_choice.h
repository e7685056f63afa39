// Whether a form is shown on the screen or asked on plain lines: the screen
// when the console is a terminal large enough for the form.
#pragma once

namespace refyears {

// Sets the screen up when the console is interactive and the terminal has at
// least `rows` rows and `cols` columns (or its size is unknown and the screen
// turns out large enough). Otherwise the form is asked on plain lines, after a
// note on standard error naming `form` ("the year-range form") when the
// terminal's type or size rules the screen out.
void ChooseScreenFor(int rows, int cols, const char* form);

}  // namespace refyears
