// The editing rules of the two-field form, key by key, without a terminal.
#include "console/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace refyears {
namespace {

// A key sequence written as typed text and named keys: Keys("19", Key::kEnter).
using Stroke = std::variant<const char*, Key>;
// Flattens the strokes into single key presses: Keys({"19", Key::kEnter}) gives '1', '9', Enter.
// The cast to unsigned char keeps bytes from 0x80 up positive where char is signed, so "\x80" is
// typed as 128 and not as a negative number. A text stops at its first zero byte, so that byte
// can't be written this way.
std::vector<KeyPress> Keys(std::initializer_list<Stroke> strokes) {
  std::vector<KeyPress> keys;
  for (const Stroke& s : strokes) {
    if (const char* const* text = std::get_if<const char*>(&s)) {
      for (const char* c = *text; *c; ++c) keys.push_back(Typed(static_cast<unsigned char>(*c)));
    } else {
      keys.push_back(Pressed(std::get<Key>(s)));
    }
  }
  return keys;
}

struct FormCase {
  const char* name;
  std::vector<KeyPress> keys;
  std::string first;   // BYEAR after the form (it starts as "0000")
  std::string second;  // EYEAR after the form (it starts as "2015")
  // False only where the keys leave the form open, as "1950" does: it fills the first field and
  // stops at the start of the second.
  bool ended = true;
};

// Both fields' stored texts after a whole key sequence over "0000" and "2015".
TEST(FormState, StoresTheTextsTheKeysLeave) {
  // Esc undoes only the current visit to a field. In "12", Enter, "3", Up, "99", Esc, the first
  // field is stored as "1200" and the second as "3015"; back in the first, "99" makes "9900" and
  // Esc returns it to "1200", not to "0000". After "99", Ctrl+U the text is "0000" with the cursor
  // still at 2, so Right and "5" give "0005". In insert mode End stops at position 3, so "7" makes
  // "0007" and moves on, and the "1" typed into the second field is undone by Esc.
  const FormCase cases[] = {
      {"Esc at once", Keys({Key::kEsc}), "0000", "2015"},
      {"Enter twice", Keys({Key::kEnter, Key::kEnter}), "0000", "2015"},
      {"end of input at once", Keys({Key::kEndOfInput}), "0000", "2015"},
      {"a fourth character moves on by itself", Keys({"1950"}), "1950", "2015", false},
      {"four more characters end the form", Keys({"19502000"}), "1950", "2000"},
      {"keys after the end are ignored", Keys({"19502000", "77", Key::kEsc}), "1950", "2000"},
      {"typed over, the rest keeps its old value", Keys({"19", Key::kEnter, Key::kEnter}), "1900",
       "2015"},
      {"the second field typed over", Keys({Key::kEnter, "19", Key::kEnter}), "0000", "1915"},
      {"an edit in the first field counts after Esc in the second",
       Keys({"19", Key::kEnter, "20", Key::kEsc}), "1900", "2015"},
      {"Esc restores the text the field had on entry",
       Keys({"12", Key::kEnter, "3", Key::kUp, "99", Key::kEsc}), "1200", "3015"},
      {"Ctrl+Y at the first position gives four blanks",
       Keys({Key::kCtrlY, Key::kEnter, Key::kEnter}), "    ", "2015"},
      {"every printable byte is typed", Keys({"a b~", "\x80\xff\x7e "}), "a b~", "\x80\xff\x7e "},
      {"Tab and Down go to the next field", Keys({Key::kTab, "1", Key::kEsc}), "0000", "2015"},
      {"Down in the second field stays there",
       Keys({Key::kDown, Key::kDown, "9", Key::kTab, "8", Key::kEnter}), "0000", "9815"},
      {"Shift+Tab and Up in the first field stay there",
       Keys({Key::kShiftTab, Key::kUp, "7", Key::kEnter, Key::kEnter}), "7000", "2015"},
      {"Up back to the first field stores the second",
       Keys({Key::kEnter, "1", Key::kUp, "5", Key::kEsc}), "0000", "1015"},
      {"Shift+Tab back to the first field", Keys({Key::kTab, Key::kShiftTab, "3", Key::kEsc}),
       "0000", "2015"},
      {"Ctrl+Home goes to the first field and stores the second",
       Keys({Key::kEnter, "19", Key::kCtrlHome, "8", Key::kEsc}), "0000", "1915"},
      {"PgDn ends the form and stores the current field", Keys({"12", Key::kPgDn}), "1200", "2015"},
      {"PgUp ends the form and stores the current field", Keys({Key::kEnter, "3", Key::kPgUp}),
       "0000", "3015"},
      {"Ctrl+W (Ctrl+End) ends the form and stores", Keys({"8", Key::kCtrlW}), "8000", "2015"},
      {"Ctrl+U restores the entry text, the cursor stays, later edits count",
       Keys({"99", Key::kCtrlU, Key::kRight, "5", Key::kEnter}), "0005", "2015"},
      {"insert mode drops the last character", Keys({Key::kIns, "1", Key::kEnter, Key::kEnter}),
       "1000", "2015"},
      {"insert mode carries over to the next field",
       Keys({Key::kIns, Key::kEnter, "9", Key::kEnter}), "0000", "9201"},
      {"the fourth position typed in insert mode moves on",
       Keys({Key::kIns, Key::kEnd, "7", "1", Key::kEsc}), "0007", "2015"},
      {"a field left unchanged keeps its value", Keys({"0", Key::kEnter, Key::kEnter}), "0000",
       "2015"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormState form({"0000", "2015"});
    // Keys are stepped even after the form has ended, which is how a case shows that late keys
    // change nothing.
    for (const KeyPress& k : c.keys) form.Step(k);
    EXPECT_EQ(form.ended(), c.ended);
    EXPECT_EQ(form.Shown(0), c.first);
    EXPECT_EQ(form.Shown(1), c.second);
    // Shown() is compared in every case, values() only once the form has ended, when both must
    // agree.
    if (c.ended) {
      EXPECT_EQ(form.values()[0], c.first);
      EXPECT_EQ(form.values()[1], c.second);
    }
  }
}

// Where the cursor stands: in which field, at which position.
TEST(FormState, EnteringAFieldPutsTheCursorOnItsFirstCharacter) {
  // The steps build on one another: each key starts from the field and position the one before it
  // left, so a key added in between shifts the later expectations.
  FormState form({"0000", "2015"});
  EXPECT_EQ(form.current(), 0);
  EXPECT_EQ(form.field().pos, 0);
  EXPECT_FALSE(form.insert());
  for (KeyPress k : Keys({"19"})) form.Step(k);
  EXPECT_EQ(form.field().pos, 2);
  form.Step(Pressed(Key::kTab));
  EXPECT_EQ(form.current(), 1);
  EXPECT_EQ(form.field().pos, 0);
  form.Step(Pressed(Key::kRight));
  form.Step(Pressed(Key::kTab));  // stays: neither moved nor re-entered
  EXPECT_EQ(form.current(), 1);
  EXPECT_EQ(form.field().pos, 1);
  // Ctrl+Home enters the first field anew, so the cursor is at 0 and not at position 2, where "19"
  // had left it.
  form.Step(Pressed(Key::kCtrlHome));
  EXPECT_EQ(form.current(), 0);
  EXPECT_EQ(form.field().pos, 0);
  // The entry text is taken afresh on each visit: it is now "1900", the text stored by Tab, so an
  // Esc here would go back to that and not to "0000".
  EXPECT_EQ(form.field().entry, "1900");
}

// With no field to enter, the form has ended as soon as it is built, and a typed character is
// refused with false.
TEST(FormState, AnEmptyListIsAFormThatHasEnded) {
  FormState form({});
  EXPECT_TRUE(form.ended());
  EXPECT_FALSE(form.Step(Typed('1')));
}

// Every text here, before and after the key, is four characters long: an insertion pushes the last
// character out and a deletion brings a blank in at the end. A new case has to keep to that width.
struct EditCase {
  const char* name;
  std::string text;
  // Counted from 0, so 3 is the last position; the cursor never stands behind the text.
  int pos;
  bool insert;
  KeyPress key;
  std::string expected_text;
  int expected_pos;
  // What the form is asked to do next. Enter and a character typed at the last position give
  // kEnterNext, while Down gives kNext. The difference shows in the second field, where the first
  // kind ends the form and the second stays.
  FormMove expected_move = FormMove::kStay;
};

// One key on one field: the text and cursor it leaves, and where the form goes.
TEST(ApplyKey, EditsTheFieldAsTheKeyTableSays) {
  // The word keys take the blanks after a word along with it. Ctrl+T on "12 4" at 0 removes "12 "
  // and leaves "4   "; at 1 it removes "2 " and leaves "14  ". Ctrl+Backspace at 3 removes the
  // same "12 " from the other side and puts the cursor at 0, whereas inside "1950" at 2 it removes
  // only "19", leaving "50  ". Plain Backspace at 2 takes the 9 alone: "150 ", cursor at 1.
  const EditCase cases[] = {
      {"typing overwrites and moves right", "0000", 1, false, Typed('9'), "0900", 2},
      {"typing inserts in insert mode, the last drops out", "1234", 1, true, Typed('9'), "1923", 2},
      {"the fourth position moves on", "0000", 3, false, Typed('5'), "0005", 3,
       FormMove::kEnterNext},
      {"Backspace deletes left, a blank enters at the end", "1950", 2, false,
       Pressed(Key::kBackspace), "150 ", 1},
      {"Backspace at the first position does nothing", "1950", 0, false, Pressed(Key::kBackspace),
       "1950", 0},
      {"Del deletes under the cursor", "1950", 1, false, Pressed(Key::kDel), "150 ", 1},
      {"Del on the last position", "1950", 3, false, Pressed(Key::kDel), "195 ", 3},
      {"Ctrl+Y blanks from the cursor", "1950", 2, false, Pressed(Key::kCtrlY), "19  ", 2},
      {"Ctrl+U restores the entry text", "9999", 2, false, Pressed(Key::kCtrlU), "2015", 2},
      {"Left", "1950", 2, false, Pressed(Key::kLeft), "1950", 1},
      {"Left stops at the first position", "1950", 0, false, Pressed(Key::kLeft), "1950", 0},
      {"Right", "1950", 2, false, Pressed(Key::kRight), "1950", 3},
      {"Right stops at the last position", "1950", 3, false, Pressed(Key::kRight), "1950", 3},
      {"Home", "1950", 3, false, Pressed(Key::kHome), "1950", 0},
      {"End goes after the last non-blank", "19  ", 0, false, Pressed(Key::kEnd), "19  ", 2},
      {"End stops at the last position", "1950", 0, false, Pressed(Key::kEnd), "1950", 3},
      {"End in a blank field", "    ", 2, false, Pressed(Key::kEnd), "    ", 0},
      {"Ctrl+Right to the next word", "1 50", 0, false, Pressed(Key::kCtrlRight), "1 50", 2},
      {"Ctrl+Right over blanks", "  12", 0, false, Pressed(Key::kCtrlRight), "  12", 2},
      {"Ctrl+Right without a next word goes to the end", "19  ", 0, false, Pressed(Key::kCtrlRight),
       "19  ", 2},
      {"Ctrl+Left to the start of the word", "1 50", 3, false, Pressed(Key::kCtrlLeft), "1 50", 2},
      {"Ctrl+Left from a word's start to the word before", "1 50", 2, false,
       Pressed(Key::kCtrlLeft), "1 50", 0},
      {"Ctrl+Left without a word before stays", "  12", 1, false, Pressed(Key::kCtrlLeft), "  12",
       1},
      {"Ctrl+T deletes the word right and its blanks", "12 4", 0, false, Pressed(Key::kCtrlT),
       "4   ", 0},
      {"Ctrl+T from inside a word", "12 4", 1, false, Pressed(Key::kCtrlT), "14  ", 1},
      {"Ctrl+T on the last word deletes to the end", "12 4", 3, false, Pressed(Key::kCtrlT), "12  ",
       3},
      {"Ctrl+Backspace deletes the word left", "12 4", 3, false, Pressed(Key::kCtrlBackspace),
       "4   ", 0},
      {"Ctrl+Backspace from inside a word", "1950", 2, false, Pressed(Key::kCtrlBackspace), "50  ",
       0},
      {"Ctrl+Backspace at the first position", "1950", 0, false, Pressed(Key::kCtrlBackspace),
       "1950", 0},
      {"Ins switches insert mode", "1950", 1, false, Pressed(Key::kIns), "1950", 1},
      {"Esc brings the entry text back", "9999", 2, false, Pressed(Key::kEsc), "2015", 2,
       FormMove::kEndEsc},
      {"Enter", "1950", 1, false, Pressed(Key::kEnter), "1950", 1, FormMove::kEnterNext},
      {"Down", "1950", 1, false, Pressed(Key::kDown), "1950", 1, FormMove::kNext},
      {"Up", "1950", 1, false, Pressed(Key::kUp), "1950", 1, FormMove::kPrevious},
      {"Ctrl+Home", "1950", 1, false, Pressed(Key::kCtrlHome), "1950", 1, FormMove::kFirst},
      {"PgDn", "1950", 1, false, Pressed(Key::kPgDn), "1950", 1, FormMove::kEndStore},
      {"an unused key", "1950", 1, false, Pressed(Key::kNone), "1950", 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry text "2015" differs from every case's starting text, so a restore by Esc or Ctrl+U
    // can't be mistaken for a key that did nothing.
    FieldState field{c.text, c.pos, "2015", c.insert};
    // ApplyKey edits the field in place but only reports the move. That is why Up or Ctrl+Home
    // leaves text and cursor as they were: changing fields is left to the form.
    FormMove move = ApplyKey(field, c.key);
    EXPECT_EQ(field.text, c.expected_text);
    EXPECT_EQ(field.pos, c.expected_pos);
    EXPECT_EQ(move, c.expected_move);
    // The comparison works as an exclusive or: Ins must flip the mode, and any other key must
    // leave it as it was, in insert mode too.
    EXPECT_EQ(field.insert, c.insert != (c.key.key == Key::kIns));
  }
}

}  // namespace
}  // namespace refyears
