// The year-range form and the error box in a real terminal (tmux), and the
// same form driven through a pipe: the screen's texts, fields and cursor, the
// keys as a terminal sends them, and the median table the chosen range leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/support.h"

namespace refyears {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::Run;
using testing::RunRefyears;
using testing::ScratchDir;
using testing::Shell;

std::string CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_year + 1900);
}

void CopySample(const ScratchDir& dir) {
  testing::WriteFile(dir.File("scopus.ris"),
                     ReadFile(testing::SourceDir() + "/examples/scopus.ris"));
}

// The years of the median table, in record order, as the independent reader
// sees them.
std::vector<int> MedianYears(const std::string& dir) {
  auto read = Shell(
      "/usr/bin/python3 -c 'import dbfread\n"
      "for r in dbfread.DBF(\"median.dbf\"): print(r[\"RPY\"])'",
      dir);
  EXPECT_EQ(read.exit_code, 0) << read.err;
  std::vector<int> years;
  size_t at = 0;
  while (at < read.out.size()) {
    size_t end = read.out.find('\n', at);
    years.push_back(std::stoi(read.out.substr(at, end - at)));
    at = end + 1;
  }
  return years;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool TmuxAvailable() { return Shell("command -v tmux >/dev/null", "/").exit_code == 0; }

// refyears in a detached tmux session of its own server, in `dir`, with the
// given terminal size. The session stays after the program ends, so the
// screen can still be read; its exit code lands in "exit-code".
class Terminal {
 public:
  Terminal(const std::string& dir, int cols, int rows) : dir_(dir) {
    static int sessions = 0;
    socket_ = "refyears-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    std::string command =
        "unset LINES COLUMNS; " + testing::Binary() + "; echo $? > exit-code; sleep 600";
    auto started = Tmux({"new-session", "-d", "-x", std::to_string(cols), "-y",
                         std::to_string(rows), "-c", dir, command});
    EXPECT_EQ(started.exit_code, 0) << started.err;
  }
  ~Terminal() { Tmux({"kill-server"}); }

  // Named keys as tmux knows them ("Enter", "C-Left", "BSpace").
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }
  void Type(const std::string& text) { Tmux({"send-keys", "-t", "0", "-l", text}); }

  std::vector<std::string> Screen(bool styled = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "0"};
    if (styled) args.push_back("-e");
    std::string text = Tmux(args).out;
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      rows.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return rows;
  }
  std::string Row(int row) {
    std::vector<std::string> rows = Screen();
    return row < static_cast<int>(rows.size()) ? rows[row] : "";
  }
  std::string Text() {
    std::string all;
    for (const std::string& row : Screen()) all += row + "\n";
    return all;
  }
  std::pair<int, int> Cursor() {  // row, column
    std::string pos = Tmux({"display-message", "-p", "-t", "0", "#{cursor_y} #{cursor_x}"}).out;
    size_t blank = pos.find(' ');
    if (blank == std::string::npos) return {-1, -1};
    return {std::stoi(pos.substr(0, blank)), std::stoi(pos.substr(blank + 1))};
  }

  // Waits until `ready` holds (the program works at its own pace); false after
  // the time limit.
  bool WaitUntil(const std::function<bool()>& ready, int seconds = 60) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < limit) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
  }
  bool WaitForText(const std::string& text) {
    return WaitUntil([&] { return Text().find(text) != std::string::npos; });
  }
  // The exit code once the program has ended; -1 when it does not end.
  int ExitCode() {
    std::string file = dir_ + "/exit-code";
    if (!WaitUntil([&] { return ReadFile(file).find('\n') != std::string::npos; })) return -1;
    return std::stoi(ReadFile(file));
  }

 private:
  testing::ProcessResult Tmux(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, dir_);
  }

  std::string dir_;
  std::string socket_;
};

#define REQUIRE_TMUX() \
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed"

// The form's screen: the texts at their rows and columns, both fields in
// inverse video, the cursor on the first field's first character.
TEST(ConsoleEndToEnd, TheFormStandsOnTheScreenAsLaidOut) {
  REQUIRE_TMUX();
  ScratchDir dir;
  CopySample(dir);
  Terminal term(dir.path(), 80, 24);
  ASSERT_TRUE(term.WaitForText("Last year?")) << term.Text();
  ASSERT_TRUE(term.WaitUntil([&] { return term.Cursor() == std::make_pair(15, 16); }));
  std::vector<std::string> rows = term.Screen();
  ASSERT_GE(rows.size(), 17u);
  const std::string expected[] = {
      "",
      "",
      "The user can specify an initial year (e.g., 1900) and a last",
      "year to be used in the analysis if so wished.",
      "",
      "Default values are 0 for the initial year and the current year,",
      "but one can change this here:",
      "",
      "The initial year and last year will be included.",
      "",
      "",
      "",
      "",
      "",
      "",
      " Initial year?  0000",
      " Last year?     " + CurrentYear(),
  };
  for (int row = 0; row < 17; ++row) EXPECT_EQ(rows[row], expected[row]) << "row " << row;
  std::vector<std::string> styled = term.Screen(/*styled=*/true);
  EXPECT_NE(styled[15].find("\x1b[7m0000"), std::string::npos) << testing::Printable(styled[15]);
  EXPECT_NE(styled[16].find("\x1b[7m" + CurrentYear()), std::string::npos)
      << testing::Printable(styled[16]);
  EXPECT_EQ(styled[2].find("\x1b[7m"), std::string::npos) << "texts are not inverse";

  term.Keys({"Escape"});
  EXPECT_EQ(term.ExitCode(), 0);
}

struct ScreenStep {
  std::vector<std::string> keys;  // tmux key names; "lit:..." is typed text
  std::string first;              // the first field on the screen
  std::string second;             // the second field on the screen
  int row, col;                   // the cursor
  bool insert_shown = false;
};

// Key by key in a real terminal: the fields and the cursor after each key.
TEST(ConsoleEndToEnd, EveryEditingKeyActsOnTheScreen) {
  REQUIRE_TMUX();
  ScratchDir dir;
  CopySample(dir);
  Terminal term(dir.path(), 80, 24);
  ASSERT_TRUE(term.WaitForText("Last year?")) << term.Text();
  const std::string year = CurrentYear();
  const ScreenStep steps[] = {
      {{"lit:19"}, "1900", year, 15, 18},
      {{"BSpace"}, "100 ", year, 15, 17},
      {{"DC"}, "10  ", year, 15, 17},
      {{"Home"}, "10  ", year, 15, 16},
      {{"End"}, "10  ", year, 15, 18},
      {{"C-u"}, "0000", year, 15, 18},
      {{"C-y"}, "00  ", year, 15, 18},
      {{"Tab"}, "00  ", year, 16, 16},
      {{"Right", "Down"}, "00  ", year, 16, 17},
      {{"BTab"}, "00  ", year, 15, 16},
      {{"Right", "Up"}, "00  ", year, 15, 17},
      {{"C-Right"}, "00  ", year, 15, 18},
      {{"C-Left"}, "00  ", year, 15, 16},
      {{"IC", "lit:7"}, "700 ", year, 15, 17, true},
      {{"IC", "lit:1"}, "710 ", year, 15, 18},
      {{"M-BSpace"}, "0   ", year, 15, 16},  // Alt+Backspace: the word left
      {{"lit:23"}, "23  ", year, 15, 18},
      {{"Tab", "lit:19"}, "23  ", "19" + year.substr(2), 16, 18},
      {{"C-Home"}, "23  ", "19" + year.substr(2), 15, 16},
      {{"C-t"}, "    ", "19" + year.substr(2), 15, 16},
      {{"Enter", "End", "C-h"}, "    ", year.substr(3) + "   ", 16, 16},  // Ctrl+Backspace
      {{"C-u"}, "    ", "19" + year.substr(2), 16, 16},
  };
  for (const ScreenStep& step : steps) {
    std::string name;
    for (const std::string& key : step.keys) {
      name += key + " ";
      if (key.rfind("lit:", 0) == 0) {
        term.Type(key.substr(4));
      } else {
        term.Keys({key});
      }
    }
    SCOPED_TRACE(name);
    // The screen capture drops the blanks at the end of a row.
    auto shown = [&] {
      return term.Row(15) == TrimRight(" Initial year?  " + step.first) &&
             term.Row(16) == TrimRight(" Last year?     " + step.second) &&
             term.Cursor() == std::make_pair(step.row, step.col) &&
             (term.Row(0).find("Ins") != std::string::npos) == step.insert_shown;
    };
    EXPECT_TRUE(term.WaitUntil(shown, 10))
        << "row 15 '" << term.Row(15) << "' row 16 '" << term.Row(16) << "' cursor "
        << term.Cursor().first << "," << term.Cursor().second << " row 0 '" << term.Row(0) << "'";
    if (step.insert_shown) {
      EXPECT_EQ(term.Row(0).find("Ins"), 60u);
    }
  }
  term.Keys({"PPage"});  // ends the form; the second field's text is stored
  ASSERT_EQ(term.ExitCode(), 0);
  std::vector<int> years = MedianYears(dir.path());
  ASSERT_FALSE(years.empty());
  for (int y : years) EXPECT_LE(y, std::stoi("19" + year.substr(2)));
}

// The keys of a terminal and the bytes of a pipe end the form alike: each
// terminal run leaves the same median table as the run given those bytes.
TEST(ConsoleEndToEnd, TheFormEndsAlikeOnATerminalAndThroughAPipe) {
  REQUIRE_TMUX();
  const struct {
    std::vector<std::string> keys;
    std::string bytes;
    int first_year, last_year;  // the range the median rows keep to
  } cases[] = {
      {{"lit:1950", "Escape"}, "1950\x1b", 1950, 0},
      {{"lit:19", "Enter", "lit:1995"}, "19\r1995", 1900, 1995},
      {{"lit:1960", "lit:199", "C-w"},
       "1960199\x17",
       1960,
       std::stoi("199" + CurrentYear().substr(3))},
      {{"lit:1960", "lit:1980", "Enter"}, "19601980", 1960, 1980},
      {{"lit:195", "C-End"}, "195\x1b[1;5F", 1950, 0},
      {{"lit:197", "BSpace", "BSpace", "lit:965", "NPage"},
       "197\x7f\x7f"
       "965\x1b[6~",
       1965,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Printable(c.bytes));
    ScratchDir piped;
    CopySample(piped);
    auto run = RunRefyears(piped.path(), c.bytes);
    ASSERT_EQ(run.exit_code, 0) << run.err;

    ScratchDir dir;
    CopySample(dir);
    {
      Terminal term(dir.path(), 80, 24);
      ASSERT_TRUE(term.WaitForText("Last year?")) << term.Text();
      for (const std::string& key : c.keys) {
        if (key.rfind("lit:", 0) == 0) {
          term.Type(key.substr(4));
        } else {
          term.Keys({key});
        }
      }
      ASSERT_EQ(term.ExitCode(), 0) << term.Text();
    }
    std::vector<int> years = MedianYears(dir.path());
    EXPECT_EQ(years, MedianYears(piped.path()));
    EXPECT_EQ(ReadFile(dir.File("median.dbf")), ReadFile(piped.File("median.dbf")));
    ASSERT_FALSE(years.empty());
    int last = c.last_year == 0 ? std::stoi(CurrentYear()) : c.last_year;
    for (int y : years) {
      EXPECT_GE(y, c.first_year);
      EXPECT_LE(y, last);
    }
  }
}

// A terminal smaller than the form: a note, then the plain-line form.
TEST(ConsoleEndToEnd, ATooSmallTerminalGetsANoteAndThePlainForm) {
  REQUIRE_TMUX();
  ScratchDir dir;
  CopySample(dir);
  Terminal term(dir.path(), 60, 15);
  ASSERT_TRUE(term.WaitForText("Last year?    " + CurrentYear())) << term.Text();
  std::string screen = term.Text();
  EXPECT_NE(screen.find("refyears: the terminal has 15 rows and 60 columns; the year-"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\nInitial year? 0000\n"), std::string::npos) << screen;
  term.Type("1950");
  term.Keys({"Enter"});
  ASSERT_EQ(term.ExitCode(), 0) << term.Text();
  std::vector<int> years = MedianYears(dir.path());
  ASSERT_FALSE(years.empty());
  for (int y : years) EXPECT_GE(y, 1950);
}

// The error box on the terminal: framed, the choices answered by letter or
// with the arrows and Enter, the screen given back afterwards.
TEST(ConsoleEndToEnd, TheErrorBoxAsksOnTheScreen) {
  REQUIRE_TMUX();
  const struct {
    const char* name;
    std::function<void(Terminal&, const std::string&)> answer;
    int exit_code;
    bool abstracts;  // "abstract.txt" has lines
  } cases[] = {
      {"Default by its letter", [](Terminal& t, const std::string&) { t.Type("d"); }, 0, false},
      {"Retry with the arrow and Enter once the cause is gone",
       [](Terminal& t, const std::string& dir) {
         t.Keys({"Right"});
         ASSERT_TRUE(t.WaitUntil([&] {
           for (const std::string& row : t.Screen(true)) {
             if (row.find("\x1b[7m Retry ") != std::string::npos) return true;
           }
           return false;
         })) << "Retry is not highlighted";
         std::filesystem::remove(dir + "/temp.txt");
         t.Keys({"Enter"});
       },
       0, true},
      {"Quit by its letter", [](Terminal& t, const std::string&) { t.Type("Q"); }, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    CopySample(dir);
    std::filesystem::create_directory(dir.File("temp.txt"));  // the alternate file cannot be made
    Terminal term(dir.path(), 80, 24);
    ASSERT_TRUE(term.WaitForText("(DOS Error 5)")) << term.Text();
    std::string box = term.Text();
    EXPECT_NE(box.find("Error TERM/2013  Create error: temp.txt"), std::string::npos) << box;
    EXPECT_NE(box.find("Quit    Retry    Default"), std::string::npos) << box;
    c.answer(term, dir.path());
    if (c.exit_code == 0) {
      ASSERT_TRUE(term.WaitForText("Last year?")) << term.Text();
      EXPECT_EQ(term.Text().find("Create error"), std::string::npos) << "the box is gone";
      term.Keys({"Escape"});
    }
    ASSERT_EQ(term.ExitCode(), c.exit_code) << term.Text();
    EXPECT_EQ(term.Text().find("Sanitizer"), std::string::npos) << term.Text();
    if (c.exit_code == 1) {
      std::string after = term.Text();
      EXPECT_NE(after.find("Error TERM/2013  Create error: temp.txt (DOS Error 5)"),
                std::string::npos)
          << after;
      EXPECT_EQ(after.find("Quit    Retry"), std::string::npos) << "the terminal is restored";
    } else {
      EXPECT_EQ(ReadFile(dir.File("abstract.txt")).empty(), !c.abstracts);
    }
  }
}

// A failure while the form's screen is up: the box stands over it, the rest
// of the screen stays.
TEST(ConsoleEndToEnd, AnErrorAfterTheFormIsAskedOverItsScreen) {
  REQUIRE_TMUX();
  ScratchDir dir;
  CopySample(dir);
  std::filesystem::create_directory(dir.File("rpys.ntx"));  // the ranks' index cannot be made
  Terminal term(dir.path(), 80, 24);
  ASSERT_TRUE(term.WaitForText("Last year?")) << term.Text();
  term.Type("1950");
  term.Keys({"Enter"});
  ASSERT_TRUE(term.WaitForText("Create error: rpys.ntx")) << term.Text();
  EXPECT_EQ(term.Row(2), "The user can specify an initial year (e.g., 1900) and a last");
  EXPECT_EQ(term.Row(15), " Initial year?  1950");
  term.Type("d");
  EXPECT_EQ(term.ExitCode(), 0) << term.Text();
}

// Through a pipe the form prints plain lines and nothing else reaches
// standard output; each field's line shows the year the keys left in it, not
// the default it started with.
TEST(ConsoleEndToEnd, ThroughAPipeTheFormIsPlainLinesWithTheYearsTyped) {
  const struct {
    const char* keys;
    std::string fields;
  } cases[] = {
      {"1950\r", "Initial year? 1950\nLast year?    " + CurrentYear() + "\n"},
      {"19502000", "Initial year? 1950\nLast year?    2000\n"},
      {"", "Initial year? 0000\nLast year?    " + CurrentYear() + "\n"},
      // Back to the first field: its line again, then the last one as left.
      {"1950\x1b[A1960\r", "Initial year? 1950\nLast year?    " + CurrentYear() +
                               "\nInitial year? 1960\nLast year?    " + CurrentYear() + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Printable(c.keys));
    ScratchDir dir;
    CopySample(dir);
    auto run = RunRefyears(dir.path(), c.keys);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with("refyears: 4 papers, ")) << run.err;
    EXPECT_EQ(run.out,
              "\n\nThe user can specify an initial year (e.g., 1900) and a last\n"
              "year to be used in the analysis if so wished.\n\n"
              "Default values are 0 for the initial year and the current year,\n"
              "but one can change this here:\n\n"
              "The initial year and last year will be included.\n" +
                  c.fields);
  }
}

TEST(ConsoleEndToEnd, TheEndOfInputTakesTheDefaults) {
  ScratchDir with_esc;
  CopySample(with_esc);
  ASSERT_EQ(RunRefyears(with_esc.path(), "\x1b").exit_code, 0);
  ScratchDir without_input;
  CopySample(without_input);
  ASSERT_EQ(RunRefyears(without_input.path(), "").exit_code, 0);
  EXPECT_EQ(ReadFile(without_input.File("median.dbf")), ReadFile(with_esc.File("median.dbf")));
  std::vector<int> years = MedianYears(without_input.path());
  ASSERT_FALSE(years.empty());
  for (int y : years) EXPECT_LE(y, std::stoi(CurrentYear()));
}

}  // namespace
}  // namespace refyears
