// Keys from a byte stream: standard input when it is no terminal (a pipe, a
// file), or a terminal too small for the screen. The decoder is a pure
// function of the bytes; KeyStream adds the reading, the pushback of bytes that
// belong to later keys, and the one rule that spans two keys.
//
//   CR or LF            Enter; an LF right after a CR belongs to it (CR LF is
//                       one Enter)
//   TAB                 Tab               ESC [ Z            Shift+Tab
//   ESC alone           Esc: an ESC followed by the end of input, by no byte
//                       within a short delay, or by a byte that begins no known
//                       sequence (that byte is then a key of its own)
//   ESC [ A/B/C/D       Up/Down/Right/Left; ESC O A/B/C/D too
//   ESC [ H, ESC [ F    Home, End; ESC O H/F, ESC [ 1~/7~ (Home), 4~/8~ (End)
//   ESC [ 2~ 3~ 5~ 6~   Ins, Del, PgUp, PgDn
//   ;5 (Ctrl)           ESC [ 1;5D Ctrl+Left, 1;5C Ctrl+Right, 1;5H Ctrl+Home,
//                       1;5F Ctrl+End (= Ctrl+W); the ~ forms 1;5~ 7;5~ Ctrl+Home,
//                       4;5~ 8;5~ Ctrl+End; ESC O 5D/5C/5H/5F; rxvt's ESC O d/c
//                       and ESC [ 7^ / 8^
//   0x7F, 0x08          Backspace
//   ESC 0x7F, ESC 0x08, 0x1F, ESC [ 27;5;127~, ESC [ 127;5u
//                       Ctrl+Backspace (what terminals send for Ctrl+Backspace
//                       or Alt+Backspace)
//   0x17 0x14 0x19 0x15 Ctrl+W, Ctrl+T, Ctrl+Y, Ctrl+U
//   0x20..0x7E, 0x80..0xFF  typed characters
// Any other control byte, and any other complete ESC [ or ESC O sequence, is
// Key::kNone (ignored). A sequence broken off by a byte that cannot continue it
// ends before that byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace refyears {

struct Decoded {
  bool need_more = false;  // the bytes may still grow into a longer sequence
  KeyPress key;
  size_t used = 0;  // bytes of the front that make up the key
};

// Decodes the key at the front of `bytes` (not empty). With `complete` false a
// prefix of a longer sequence gives need_more; with `complete` true (no more
// bytes come, or not in time) it always gives a key.
Decoded DecodeKey(std::string_view bytes, bool complete);

// The escape sequences the usual terminals send for the keys the console
// uses, for a screen library that must be taught them; DecodeKey reads the
// key of each (the whole sequence, never Key::kNone).
const std::vector<const char*>& TerminalKeySequences();

// Where the bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte (0..255), or -1 at the end of input. With `soon` the source
  // waits only briefly (an escape sequence in progress) and gives -1 when no
  // byte came in time.
  virtual int Read(bool soon) = 0;
};

class KeyStream {
 public:
  explicit KeyStream(ByteSource& source) : source_(source) {}
  // The next key; Key::kEndOfInput once the source has ended.
  KeyPress Next();

 private:
  ByteSource& source_;
  std::string pending_;  // bytes read but not yet used by a key
  bool after_cr_ = false;
};

}  // namespace refyears
