/*
 * Collects input fields with AddGet and lets the user edit them with ReadModal. ReadModal copies
 * the fields' texts into a FormState, runs it on the screen or on plain lines, and writes the
 * results back through the stored pointers, so the strings given to AddGet must outlive the call.
 * Both runners just feed keys and show texts; the editing itself happens in FormState.
 */
#include "console/form.h"

#include <unistd.h>

#include "console/console.h"
#include "console/field_editor.h"
#include "console/input.h"
#include "console/terminal.h"

namespace refyears {
namespace {

void ShowInsertMode(bool on) {
  ScreenMove(kInsertRow, kInsertCol);
  ScreenWrite(on ? "Ins" : "   ");
}

void RunOnScreen(FormState& form, const std::vector<GetField>& fields) {
  bool insert_shown = false;
  ScreenShowCursor(true);
  for (;;) {
    for (size_t i = 0; i < fields.size(); ++i) {
      ScreenMove(fields[i].row, fields[i].col);
      ScreenWrite(form.Shown(static_cast<int>(i)), Look::kField);
    }
    // Tested after the fields are drawn, so the final texts, such as those restored by Esc, still
    // reach the screen.
    if (form.ended()) break;
    if (form.insert() != insert_shown) {
      insert_shown = form.insert();
      ShowInsertMode(insert_shown);
    }
    const GetField& field = fields[form.current()];
    // Placed last, because drawing the fields and the insert mark moves the cursor away.
    ScreenMove(field.row, field.col + form.field().pos);
    ScreenRefresh();
    form.Step(ScreenReadKey());  // a resize only redraws
  }
  ScreenRefresh();
}

// Keys typed at a terminal: the person sees the rows with the fields' texts
// before typing, and the terminal echoes the keys.
bool KeysFromATerminal() { return isatty(STDIN_FILENO) == 1; }

void RunOnPlainLines(FormState& form, const std::vector<GetField>& fields) {
  KeyStream& keys = StandardInputKeys();
  if (KeysFromATerminal()) {
    FinishPlainLine();
    while (form.Step(keys.Next())) {
    }
    return;
  }
  std::vector<bool> printed(fields.size(), false);
  while (!form.ended()) {
    const int at = form.current();
    WritePlain(fields[at].plain_prompt);  // out before the field's first key is read
    // Stops when the form ends or the cursor changes fields. A field entered again gets its prompt
    // and text printed again.
    while (form.Step(keys.Next()) && form.current() == at) {
    }
    WritePlain(form.Shown(at) + "\n");
    printed[at] = true;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!printed[i]) WritePlain(fields[i].plain_prompt + form.Shown(static_cast<int>(i)) + "\n");
  }
}

}  // namespace

std::vector<GetField>& GETLIST() {
  static std::vector<GetField> list;
  return list;
}

void AddGet(std::string* value) {
  GetField field{CursorRow(), CursorCol(), value, ""};
  if (ScreenActive() || KeysFromATerminal()) {
    WriteText(*value, Look::kField);
  } else {
    field.plain_prompt = TakePlainRow();
    // Nothing is written in this branch, so the cursor is moved past the field by hand.
    SetCursor(field.row, field.col + static_cast<int>(value->size()));
  }
  GETLIST().push_back(std::move(field));
}

void ReadModal() {
  const std::vector<GetField> fields = GETLIST();
  std::vector<std::string> values;
  for (const GetField& f : fields) values.push_back(*f.value);
  FormState form(std::move(values));
  if (ScreenActive()) {
    RunOnScreen(form, fields);
  } else {
    RunOnPlainLines(form, fields);
  }
  // This runs however the form ended: Esc undoes the edit of the current field, but texts stored
  // on leaving other fields stay changed.
  for (size_t i = 0; i < fields.size(); ++i) *fields[i].value = form.values()[i];
}

}  // namespace refyears
