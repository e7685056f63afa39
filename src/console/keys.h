// The keys of the console form and the error box, whatever device they come
// from: the screen library on a terminal, or the byte stream of standard input.
#pragma once

namespace refyears {

enum class Key {
  kNone,  // a key or sequence the console does not use: it is ignored
  kChar,  // a typed character, in KeyPress::ch
  kEnter,
  kTab,
  kShiftTab,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kCtrlLeft,
  kCtrlRight,
  kCtrlHome,
  kPgUp,
  kPgDn,
  kCtrlW,  // also Ctrl+End, which has the same key code
  kEsc,
  kIns,
  kDel,
  kBackspace,
  kCtrlBackspace,
  kCtrlT,
  kCtrlY,
  kCtrlU,
  kResize,      // the terminal changed its size: redraw
  kEndOfInput,  // no key can come any more (end of standard input, a hang-up)
};

struct KeyPress {
  Key key = Key::kNone;
  unsigned char ch = 0;  // the byte typed, for Key::kChar

  friend bool operator==(const KeyPress& a, const KeyPress& b) {
    return a.key == b.key && (a.key != Key::kChar || a.ch == b.ch);
  }
};

inline KeyPress Typed(unsigned char ch) { return KeyPress{Key::kChar, ch}; }
inline KeyPress Pressed(Key key) { return KeyPress{key, 0}; }

// Every byte 0x20..0x7E and 0x80..0xFF is a typed character; 0x7F and the
// control bytes are keys or nothing.
inline bool IsTypedByte(unsigned char b) { return (b >= 0x20 && b != 0x7F); }

// A short name for messages and tests: "Enter", "Ctrl+Left", "'a'", "0xE9".
const char* KeyName(Key key);

}  // namespace refyears
