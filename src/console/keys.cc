/*
 * A single switch maps a Key to a fixed label. The results are string literals, so a caller may
 * keep the pointer for the whole run and must not free it. Labels in parentheses mark the values
 * that are not usable keys.
 */
#include "console/keys.h"

namespace refyears {

const char* KeyName(Key key) {
  switch (key) {
    case Key::kNone:
      return "(none)";
    case Key::kChar:
      return "character";
    case Key::kEnter:
      return "Enter";
    case Key::kTab:
      return "Tab";
    case Key::kShiftTab:
      return "Shift+Tab";
    case Key::kUp:
      return "Up";
    case Key::kDown:
      return "Down";
    case Key::kLeft:
      return "Left";
    case Key::kRight:
      return "Right";
    case Key::kHome:
      return "Home";
    case Key::kEnd:
      return "End";
    case Key::kCtrlLeft:
      return "Ctrl+Left";
    case Key::kCtrlRight:
      return "Ctrl+Right";
    case Key::kCtrlHome:
      return "Ctrl+Home";
    case Key::kPgUp:
      return "PgUp";
    case Key::kPgDn:
      return "PgDn";
    case Key::kCtrlW:
      return "Ctrl+W";
    case Key::kEsc:
      return "Esc";
    case Key::kIns:
      return "Ins";
    case Key::kDel:
      return "Del";
    case Key::kBackspace:
      return "Backspace";
    case Key::kCtrlBackspace:
      return "Ctrl+Backspace";
    case Key::kCtrlT:
      return "Ctrl+T";
    case Key::kCtrlY:
      return "Ctrl+Y";
    case Key::kCtrlU:
      return "Ctrl+U";
    case Key::kResize:
      return "(resize)";
    case Key::kEndOfInput:
      return "(end of input)";
  }
  // The switch has no default, so a compiler can warn when a new Key lacks a case. Only a number
  // cast to Key from outside the enumerators gets here.
  return "?";
}

}  // namespace refyears
