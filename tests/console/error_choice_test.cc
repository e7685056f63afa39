// The error box's answer, key by key, on the screen and on plain lines.
#include "console/error_choice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace refyears {
namespace {

// Checks which choices an error offers and which keys settle them. An ErrorChoice is built from
// one Error, takes keys one at a time through OnScreen or OnPlainLines until a call returns true,
// and then gives its choice. On the screen, moves shift a highlight that Enter takes; on plain
// lines only a letter picks, and in both modes the end of input means Quit.
TEST(ErrorChoice, OffersOnlyThePermittedChoices) {
  const ErrorChoice all(CreateError("data.dbf", 1004, EWOULDBLOCK, /*can_default=*/true));
  EXPECT_EQ(all.ChoicesLine(), "Quit, Retry, Default?");
  EXPECT_EQ(all.message(), (std::vector<std::string>{"Error DBFNTX/1004  Create error: data.dbf",
                                                     "(DOS Error 32)"}));
  const ErrorChoice quit_only(WorkareaNotInUse("DBAPPEND"));
  EXPECT_EQ(quit_only.ChoicesLine(), "Quit?");
  EXPECT_EQ(quit_only.message().size(), 1u);  // no OS error, no DOS line
}

TEST(ErrorChoice, KeysOnTheScreen) {
  // The highlight starts on Quit and runs Quit, Retry, Default, wrapping at both ends. With
  // can_default false there are only two stops, so Right twice is back on Quit, and 'd' is a
  // letter of no choice.
  const struct {
    const char* name;
    bool can_default;
    std::vector<KeyPress> keys;  // the last one makes the choice
    Choice choice;
  } cases[] = {
      {"Enter takes the first", true, {Pressed(Key::kEnter)}, Choice::kQuit},
      {"Right then Enter", true, {Pressed(Key::kRight), Pressed(Key::kEnter)}, Choice::kRetry},
      {"Tab twice",
       true,
       {Pressed(Key::kTab), Pressed(Key::kDown), Pressed(Key::kEnter)},
       Choice::kDefault},
      {"Left wraps round", true, {Pressed(Key::kLeft), Pressed(Key::kEnter)}, Choice::kDefault},
      {"Right wraps round",
       false,
       {Pressed(Key::kRight), Pressed(Key::kRight), Pressed(Key::kEnter)},
       Choice::kQuit},
      {"Shift+Tab and Up go back",
       true,
       {Pressed(Key::kShiftTab), Pressed(Key::kUp), Pressed(Key::kEnter)},
       Choice::kRetry},
      {"a letter, lower case", true, {Typed('d')}, Choice::kDefault},
      {"a letter of no choice, then one",
       false,
       {Typed('d'), Typed('x'), Pressed(Key::kResize), Typed('R')},
       Choice::kRetry},
      {"the terminal gone", true, {Pressed(Key::kRight), Pressed(Key::kEndOfInput)}, Choice::kQuit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorChoice answer(CreateError("data.dbf", 1004, EACCES, c.can_default));
    // Every key before the last must leave the box open. The bound i + 1 < size() skips that last
    // key, which is tested separately below.
    for (size_t i = 0; i + 1 < c.keys.size(); ++i) EXPECT_FALSE(answer.OnScreen(c.keys[i]));
    EXPECT_FALSE(answer.chosen());
    EXPECT_TRUE(answer.OnScreen(c.keys.back()));
    EXPECT_TRUE(answer.chosen());
    EXPECT_EQ(answer.choice(), c.choice);
  }
}

// On plain lines only a letter chooses: moves and Enter are passed over.
TEST(ErrorChoice, KeysOnPlainLines) {
  ErrorChoice answer(OpenError("cr.dbf", 1001, ENOENT, true));
  // One object takes all four keys, so none may leave a trace. Right then Enter would pick Retry
  // on the screen, and 'q' - 1 is 'p', the letter next to a valid one.
  for (KeyPress key : {Pressed(Key::kRight), Pressed(Key::kEnter), Typed('x'), Typed('q' - 1)}) {
    EXPECT_FALSE(answer.OnPlainLines(key));
  }
  EXPECT_TRUE(answer.OnPlainLines(Typed('r')));
  EXPECT_EQ(answer.choice(), Choice::kRetry);

  ErrorChoice ended(OpenError("cr.dbf", 1001, ENOENT, true));
  EXPECT_TRUE(ended.OnPlainLines(Pressed(Key::kEndOfInput)));
  EXPECT_EQ(ended.choice(), Choice::kQuit);
}

}  // namespace
}  // namespace refyears
