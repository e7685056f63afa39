/*
 * Turns bytes into keys in two layers. DecodeKey looks at the front of a byte string and reports a
 * key with the number of bytes it took, or that more are needed; escape sequences go through
 * DecodeSequence, which splits them into parts for CsiKey or Ss3Key. KeyStream::Next supplies the
 * bytes, decodes again after each new one, and keeps what a key did not use for the following
 * call.
 */
#include "console/key_decoder.h"

#include <vector>

namespace refyears {
namespace {

constexpr unsigned char kEsc = 0x1B;

Decoded Done(Key key, size_t used) { return Decoded{false, KeyPress{key, 0}, used}; }

// The numbers of a parameter string such as "1;5"; an empty number is 0.
std::vector<int> Numbers(std::string_view params) {
  // Starts with one 0, so the list is never empty and callers may read its first element. "1;5"
  // gives 1 and 5. Callers have already refused anything but digits and semicolons.
  std::vector<int> numbers(1, 0);
  for (char c : params) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (numbers.back() < 100000) {
      // The limit above keeps a long run of digits from overflowing: 99999 can still grow to
      // 999999, and further digits are dropped.
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// The plain key with modifier 1 (or none), its Ctrl form with modifier 5.
Key Modified(int modifier, Key plain, Key ctrl) {
  // 0 counts as no modifier because Numbers yields it for an empty number. Modifiers other than 5,
  // such as 2, make the key ignored rather than plain.
  if (modifier <= 1) return plain;
  if (modifier == 5) return ctrl;
  return Key::kNone;
}

Key TildeKey(int code, int modifier) {
  switch (code) {
    case 1:
    case 7:
      return Modified(modifier, Key::kHome, Key::kCtrlHome);
    case 4:
    case 8:
      return Modified(modifier, Key::kEnd, Key::kCtrlW);
    case 2:
      return Modified(modifier, Key::kIns, Key::kNone);
    case 3:
      return Modified(modifier, Key::kDel, Key::kNone);
    case 5:
      return Modified(modifier, Key::kPgUp, Key::kNone);
    case 6:
      return Modified(modifier, Key::kPgDn, Key::kNone);
    default:
      return Key::kNone;
  }
}

// The cursor keys by their final letter, shared by the ESC [ and ESC O forms.
Key LetterKey(char final, int modifier) {
  switch (final) {
    case 'A':
      return Modified(modifier, Key::kUp, Key::kNone);
    case 'B':
      return Modified(modifier, Key::kDown, Key::kNone);
    case 'C':
      return Modified(modifier, Key::kRight, Key::kCtrlRight);
    case 'D':
      return Modified(modifier, Key::kLeft, Key::kCtrlLeft);
    case 'H':
      return Modified(modifier, Key::kHome, Key::kCtrlHome);
    case 'F':
      return Modified(modifier, Key::kEnd, Key::kCtrlW);
    default:
      return Key::kNone;
  }
}

bool IsBackspaceCode(int code) { return code == 127 || code == 8; }

Key CsiKey(std::string_view params, std::string_view intermediates, char final) {
  if (!intermediates.empty()) return Key::kNone;
  for (char c : params) {
    if (c != ';' && (c < '0' || c > '9')) return Key::kNone;  // private parameters
  }
  std::vector<int> n = Numbers(params);
  int first = n[0];
  // In ESC [ 1;5D the first number is 1 and the modifier 5, which LetterKey turns into Ctrl+Left.
  int modifier = n.size() > 1 ? n[1] : 1;
  switch (final) {
    case 'Z':
      return Key::kShiftTab;
    case '~':
      // This form carries the key code as a third number, as in 27;5;127, so it is tested before
      // the check that refuses more than two.
      if (first == 27 && n.size() == 3 && modifier == 5 && IsBackspaceCode(n[2])) {
        return Key::kCtrlBackspace;
      }
      return n.size() <= 2 ? TildeKey(first, modifier) : Key::kNone;
    case '^':  // rxvt's Ctrl forms
      if (n.size() != 1) return Key::kNone;
      if (first == 7) return Key::kCtrlHome;
      if (first == 8) return Key::kCtrlW;
      return Key::kNone;
    case 'u':
      return IsBackspaceCode(first) && modifier == 5 && n.size() == 2 ? Key::kCtrlBackspace
                                                                      : Key::kNone;
    default:
      // The first number is 0 in ESC [ A, which has no parameters, and 1 in ESC [ 1;5D; a larger
      // one does not denote a cursor key.
      if (n.size() > 2 || first > 1) return Key::kNone;
      return LetterKey(final, modifier);
  }
}

Key Ss3Key(std::string_view params, char final) {
  for (char c : params) {
    if (c < '0' || c > '9') return Key::kNone;
  }
  // Here the modifier is the sole number, as in ESC O 5D, unlike the second place it has after ESC
  // [.
  int modifier = params.empty() ? 1 : Numbers(params)[0];
  switch (final) {
    case 'M':
      return Key::kEnter;  // the keypad's Enter
    case 'c':
      return Key::kCtrlRight;  // rxvt
    case 'd':
      return Key::kCtrlLeft;
    default:
      return LetterKey(final, modifier);
  }
}

// ESC [ or ESC O and what follows: parameters 0x30..0x3F, intermediates
// 0x20..0x2F (ESC [ only), a final byte 0x40..0x7E.
Decoded DecodeSequence(std::string_view bytes, bool complete) {
  // The caller has made sure that there are at least two bytes.
  bool csi = bytes[1] == '[';
  size_t i = 2;
  size_t params_end, intermediates_end;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  params_end = i;
  while (csi && i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  intermediates_end = i;
  if (i == bytes.size()) {
    // When no more bytes come, the whole unfinished sequence is used up as an ignored key, so its
    // pieces do not turn up as typed characters.
    return complete ? Done(Key::kNone, i) : Decoded{true, {}, 0};
  }
  unsigned char final = bytes[i];
  // Leaves the offending byte unused: after ESC [ 1 and a CR, three bytes are dropped and the CR
  // is then decoded as Enter.
  if (final < 0x40 || final > 0x7E) return Done(Key::kNone, i);  // broken off
  std::string_view params = bytes.substr(2, params_end - 2);
  std::string_view intermediates = bytes.substr(params_end, intermediates_end - params_end);
  Key key = csi ? CsiKey(params, intermediates, static_cast<char>(final))
                : Ss3Key(params, static_cast<char>(final));
  return Done(key, i + 1);
}

}  // namespace

const std::vector<const char*>& TerminalKeySequences() {
  static const std::vector<const char*> sequences = {
      "\033[1;5D",      "\033[1;5C",    "\033O5D",     "\033O5C",   "\033Od",   "\033Oc",
      "\033[1;5H",      "\033O5H",      "\033[1;5~",   "\033[7;5~", "\033[7^",  "\033[1;5F",
      "\033O5F",        "\033[4;5~",    "\033[8;5~",   "\033[8^",   "\033\177", "\033\b",
      "\033[27;5;127~", "\033[27;5;8~", "\033[127;5u", "\033[8;5u", "\033[A",   "\033OA",
      "\033[B",         "\033OB",       "\033[C",      "\033OC",    "\033[D",   "\033OD",
      "\033[H",         "\033OH",       "\033[1~",     "\033[7~",   "\033[F",   "\033OF",
      "\033[4~",        "\033[8~",      "\033[2~",     "\033[3~",   "\033[5~",  "\033[6~",
      "\033[Z",
  };
  return sequences;
}

Decoded DecodeKey(std::string_view bytes, bool complete) {
  unsigned char b = bytes[0];
  switch (b) {
    case kEsc: {
      // A lone ESC may be the key or the start of a sequence; only the absence of a further byte
      // settles it.
      if (bytes.size() == 1) return complete ? Done(Key::kEsc, 1) : Decoded{true, {}, 0};
      unsigned char next = bytes[1];
      if (next == '[' || next == 'O') return DecodeSequence(bytes, complete);
      if (next == 0x7F || next == 0x08) return Done(Key::kCtrlBackspace, 2);
      return Done(Key::kEsc, 1);  // the next byte is a key of its own
    }
    case '\r':
    case '\n':
      return Done(Key::kEnter, 1);
    case '\t':
      return Done(Key::kTab, 1);
    case 0x7F:
    case 0x08:
      return Done(Key::kBackspace, 1);
    case 0x1F:
      return Done(Key::kCtrlBackspace, 1);
    case 0x17:
      return Done(Key::kCtrlW, 1);
    case 0x14:
      return Done(Key::kCtrlT, 1);
    case 0x19:
      return Done(Key::kCtrlY, 1);
    case 0x15:
      return Done(Key::kCtrlU, 1);
    default:
      if (IsTypedByte(b)) return Decoded{false, Typed(b), 1};
      // An ignored byte still counts as used; otherwise Next would meet it again at the front.
      return Done(Key::kNone, 1);
  }
}

KeyPress KeyStream::Next() {
  for (;;) {
    // Bytes left from the previous key are decoded before anything is read, so a waiting read
    // happens only when none are left.
    if (pending_.empty()) {
      int b = source_.Read(false);
      if (b < 0) {
        after_cr_ = false;  // whatever comes later is new input
        return Pressed(Key::kEndOfInput);
      }
      pending_.push_back(static_cast<char>(b));
    }
    Decoded d = DecodeKey(pending_, false);
    while (d.need_more) {
      int b = source_.Read(true);
      if (b < 0) {
        // The second argument forces a key out of what has arrived, so an ESC pressed alone is
        // reported after the short wait.
        d = DecodeKey(pending_, true);
        break;
      }
      pending_.push_back(static_cast<char>(b));
      d = DecodeKey(pending_, false);
    }
    // Both flags look at the front byte, so they are set before the erase, and this one needs the
    // old after_cr_. CR gives its Enter at once and the LF is dropped on the next call; CR LF LF
    // makes two Enters, since the dropped LF clears the flag.
    bool lf_after_cr = after_cr_ && d.used == 1 && pending_[0] == '\n';
    after_cr_ = d.used == 1 && pending_[0] == '\r';
    pending_.erase(0, d.used);
    if (lf_after_cr) continue;  // CR LF is one Enter
    return d.key;
  }
}

}  // namespace refyears
