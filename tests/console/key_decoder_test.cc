// Keys from a byte stream: the decoder's table, the bytes each key uses, and
// the bytes it leaves for later keys.
#include "console/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal.h"
#include "support/support.h"

namespace refyears {
namespace {

// Bytes handed out one by one. A "soon" read at a pause mark ('|' in the
// script) finds nothing in time, as a terminal does when a lone ESC is typed.
class ScriptedBytes : public ByteSource {
 public:
  explicit ScriptedBytes(std::string script) : script_(std::move(script)) {}
  int Read(bool soon) override {
    if (at_ < script_.size() && script_[at_] == '|') {
      if (soon && pauses_) return -1;
      ++at_;
    }
    if (at_ >= script_.size()) return -1;
    return static_cast<unsigned char>(script_[at_++]);
  }
  void WithoutPauses() { pauses_ = false; }
  size_t consumed() const { return at_; }

 private:
  std::string script_;
  size_t at_ = 0;
  bool pauses_ = true;
};

std::vector<KeyPress> AllKeys(ByteSource& source) {
  KeyStream keys(source);
  std::vector<KeyPress> out;
  for (KeyPress k = keys.Next(); k.key != Key::kEndOfInput; k = keys.Next()) out.push_back(k);
  return out;
}

std::string Describe(const std::vector<KeyPress>& keys) {
  std::string out;
  for (const KeyPress& k : keys) {
    if (!out.empty()) out += " ";
    if (k.key == Key::kChar) {
      out += "'" + testing::Printable(std::string(1, static_cast<char>(k.ch))) + "'";
    } else {
      out += KeyName(k.key);
    }
  }
  return out;
}

struct StreamCase {
  const char* bytes;
  const char* keys;  // as Describe writes them
};

TEST(KeyStream, DecodesTheBytesOfTheUsualTerminals) {
  const StreamCase cases[] = {
      {"19\r", "'1' '9' Enter"},
      {"\n", "Enter"},
      {"\r\n", "Enter"},  // CR LF is one Enter
      {"\r\r", "Enter Enter"},
      {"\n\n", "Enter Enter"},
      {"\r1\n", "Enter '1' Enter"},
      {"\t\x1b[Z", "Tab Shift+Tab"},
      {"\x1b", "Esc"},  // followed by the end of input
      {"\x1b"
       "1",
       "Esc '1'"},  // the byte after it is a key of its own
      {"\x1b\x1b", "Esc Esc"},
      {"\x1b\r", "Esc Enter"},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "Up Down Right Left"},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", "Up Down Right Left"},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", "Home End Home End"},
      {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~", "Home Home End End"},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "Ins Del PgUp PgDn"},
      {"\x1b[1;5D\x1b[1;5C", "Ctrl+Left Ctrl+Right"},
      {"\x1bO5D\x1bO5C\x1bOd\x1bOc", "Ctrl+Left Ctrl+Right Ctrl+Left Ctrl+Right"},
      {"\x1b[1;5H\x1b[1;5~\x1b[7;5~\x1b[7^", "Ctrl+Home Ctrl+Home Ctrl+Home Ctrl+Home"},
      {"\x1b[1;5F\x1b[4;5~\x1b[8;5~\x1b[8^\x17", "Ctrl+W Ctrl+W Ctrl+W Ctrl+W Ctrl+W"},
      {"\x7f\x08", "Backspace Backspace"},
      {"\x1b\x7f\x1b\x08\x1f", "Ctrl+Backspace Ctrl+Backspace Ctrl+Backspace"},
      {"\x1b[27;5;127~\x1b[127;5u", "Ctrl+Backspace Ctrl+Backspace"},
      {"\x14\x19\x15", "Ctrl+T Ctrl+Y Ctrl+U"},
      {" ~\x80\xff", "' ' '~' '\\x80' '\\xFF'"},
      {"\x01\x03\x1a", "(none) (none) (none)"},               // unused control bytes
      {"\x1b[15~\x1b[1;2A\x1b[?1h", "(none) (none) (none)"},  // other sequences
      {"\x1b[1;3D", "(none)"},                                // Alt+Left is not Ctrl
      {"\x1b[1\r", "(none) Enter"},  // a sequence broken off ends before the byte
      {"\x1b[", "(none)"},           // cut off by the end of input
      {"\x1bO\x1b[A", "(none) Up"},
      {"\x1bOM", "Enter"},  // the keypad's Enter
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(testing::Printable(c.bytes));
    ScriptedBytes source(c.bytes);
    EXPECT_EQ(Describe(AllKeys(source)), c.keys);
  }
}

// A key takes exactly its own bytes from the stream: what follows stays there
// for the next prompt.
TEST(KeyStream, ReadsNoFurtherThanTheKeyItReturns) {
  const struct {
    const char* bytes;
    size_t used_by_first_key;
    char next;
  } cases[] = {
      {"1950", 1, '9'},
      {"\x1b[1;5Dq", 6, 'q'},
      {"\x1bq", 2, 'q'},  // the q was read to end the lone Esc, but is kept for the next key
      {"\rq", 1, 'q'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Printable(c.bytes));
    ScriptedBytes source(c.bytes);
    KeyStream keys(source);
    keys.Next();
    EXPECT_EQ(source.consumed(), c.used_by_first_key);
    KeyPress next = keys.Next();
    EXPECT_EQ(next.key, Key::kChar);
    EXPECT_EQ(next.ch, c.next);
  }
}

// An ESC that no byte follows in time is a lone Esc, even when bytes come later.
TEST(KeyStream, AnEscWithoutAFollowingByteInTimeIsEsc) {
  ScriptedBytes paused("\x1b|[D");
  EXPECT_EQ(Describe(AllKeys(paused)), "Esc '[' 'D'");
  ScriptedBytes in_time("\x1b|[D");
  in_time.WithoutPauses();
  EXPECT_EQ(Describe(AllKeys(in_time)), "Left");
  ScriptedBytes broken("\x1b[1|;5D");
  EXPECT_EQ(Describe(AllKeys(broken)), "(none) ';' '5' 'D'");
}

TEST(DecodeKey, AsksForMoreWhileASequenceMayGoOn) {
  for (const char* prefix : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[1;5", "\x1bO"}) {
    SCOPED_TRACE(testing::Printable(prefix));
    EXPECT_TRUE(DecodeKey(prefix, false).need_more);
    EXPECT_FALSE(DecodeKey(prefix, true).need_more);
  }
}

// Every single byte is a key or nothing; none needs more, and exactly the
// printable ones are typed characters.
TEST(DecodeKey, EveryByteOnItsOwn) {
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    Decoded d = DecodeKey(std::string_view(&byte, 1), true);
    SCOPED_TRACE(b);
    EXPECT_EQ(d.used, 1u);
    bool printable = (b >= 0x20 && b <= 0x7E) || b >= 0x80;
    EXPECT_EQ(d.key.key == Key::kChar, printable);
    if (printable) {
      EXPECT_EQ(d.key.ch, b);
    }
  }
}

// The sequences the screen library is taught are bound to the keys the
// decoder reads in them: each one whole, to the key terminals mean by it.
TEST(TerminalKeySequences, EachDecodesWholeToItsKey) {
  const struct {
    const char* sequence;
    Key key;
  } expected[] = {
      {"\033[1;5D", Key::kCtrlLeft},
      {"\033[1;5C", Key::kCtrlRight},
      {"\033O5D", Key::kCtrlLeft},
      {"\033O5C", Key::kCtrlRight},
      {"\033Od", Key::kCtrlLeft},
      {"\033Oc", Key::kCtrlRight},
      {"\033[1;5H", Key::kCtrlHome},
      {"\033O5H", Key::kCtrlHome},
      {"\033[1;5~", Key::kCtrlHome},
      {"\033[7;5~", Key::kCtrlHome},
      {"\033[7^", Key::kCtrlHome},
      {"\033[1;5F", Key::kCtrlW},
      {"\033O5F", Key::kCtrlW},
      {"\033[4;5~", Key::kCtrlW},
      {"\033[8;5~", Key::kCtrlW},
      {"\033[8^", Key::kCtrlW},
      {"\033\177", Key::kCtrlBackspace},
      {"\033\b", Key::kCtrlBackspace},
      {"\033[27;5;127~", Key::kCtrlBackspace},
      {"\033[27;5;8~", Key::kCtrlBackspace},
      {"\033[127;5u", Key::kCtrlBackspace},
      {"\033[8;5u", Key::kCtrlBackspace},
      {"\033[A", Key::kUp},
      {"\033OA", Key::kUp},
      {"\033[B", Key::kDown},
      {"\033OB", Key::kDown},
      {"\033[C", Key::kRight},
      {"\033OC", Key::kRight},
      {"\033[D", Key::kLeft},
      {"\033OD", Key::kLeft},
      {"\033[H", Key::kHome},
      {"\033OH", Key::kHome},
      {"\033[1~", Key::kHome},
      {"\033[7~", Key::kHome},
      {"\033[F", Key::kEnd},
      {"\033OF", Key::kEnd},
      {"\033[4~", Key::kEnd},
      {"\033[8~", Key::kEnd},
      {"\033[2~", Key::kIns},
      {"\033[3~", Key::kDel},
      {"\033[5~", Key::kPgUp},
      {"\033[6~", Key::kPgDn},
      {"\033[Z", Key::kShiftTab},
  };
  const std::vector<const char*>& sequences = TerminalKeySequences();
  ASSERT_EQ(sequences.size(), std::size(expected));
  for (size_t i = 0; i < sequences.size(); ++i) {
    const std::string sequence = sequences[i];
    SCOPED_TRACE(testing::Printable(sequence));
    EXPECT_EQ(sequence, expected[i].sequence);
    const Decoded d = DecodeKey(sequence, /*complete=*/true);
    EXPECT_FALSE(d.need_more);
    EXPECT_EQ(d.used, sequence.size());
    EXPECT_EQ(KeyName(d.key.key), std::string(KeyName(expected[i].key)));
  }
}

// The screen library's codes: its function keys, the codes bound to further
// sequences, and bytes.
TEST(KeyFromScreenCode, MapsTheLibraryCodes) {
  const struct {
    int code;
    Key key;
  } cases[] = {
      {KEY_LEFT, Key::kLeft},
      {KEY_HOME, Key::kHome},
      {KEY_END, Key::kEnd},
      {KEY_IC, Key::kIns},
      {KEY_DC, Key::kDel},
      {KEY_PPAGE, Key::kPgUp},
      {KEY_NPAGE, Key::kPgDn},
      {KEY_BTAB, Key::kShiftTab},
      {KEY_BACKSPACE, Key::kBackspace},
      {0x7F, Key::kBackspace},
      {0x08, Key::kCtrlBackspace},
      {'\r', Key::kEnter},
      {KEY_ENTER, Key::kEnter},
      {0x1B, Key::kEsc},
      {0x17, Key::kCtrlW},
      {KEY_RESIZE, Key::kResize},
      {ScreenCodeFor(Key::kCtrlLeft), Key::kCtrlLeft},
      {ScreenCodeFor(Key::kCtrlHome), Key::kCtrlHome},
      {KEY_F(1), Key::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(KeyFromScreenCode(c.code, nullptr), c.key);
  }
  unsigned char typed = 0;
  EXPECT_EQ(KeyFromScreenCode(0xE9, &typed), Key::kChar);
  EXPECT_EQ(typed, 0xE9);
}

}  // namespace
}  // namespace refyears
