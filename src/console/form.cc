#include "console/form.h"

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
    if (form.ended()) break;
    if (form.insert() != insert_shown) {
      insert_shown = form.insert();
      ShowInsertMode(insert_shown);
    }
    const GetField& field = fields[form.current()];
    ScreenMove(field.row, field.col + form.field().pos);
    ScreenRefresh();
    form.Step(ScreenReadKey());  // a resize only redraws
  }
  ScreenRefresh();
}

void RunOnPlainLines(FormState& form) {
  FinishPlainLine();  // the prompts are out before the first key is read
  KeyStream& keys = StandardInputKeys();
  while (form.Step(keys.Next())) {
  }
}

}  // namespace

std::vector<GetField>& GETLIST() {
  static std::vector<GetField> list;
  return list;
}

void AddGet(std::string* value) {
  GETLIST().push_back(GetField{CursorRow(), CursorCol(), value});
  WriteText(*value, Look::kField);
}

void ReadModal() {
  const std::vector<GetField> fields = GETLIST();
  std::vector<std::string> values;
  for (const GetField& f : fields) values.push_back(*f.value);
  FormState form(std::move(values));
  if (ScreenActive()) {
    RunOnScreen(form, fields);
  } else {
    RunOnPlainLines(form);
  }
  for (size_t i = 0; i < fields.size(); ++i) *fields[i].value = form.values()[i];
}

}  // namespace refyears
