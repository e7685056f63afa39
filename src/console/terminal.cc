#include "console/terminal.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/input.h"
#include "console/key_decoder.h"

// curses and term.h define these as macros; nothing below wants them.
#undef lines
#undef columns

namespace refyears {
namespace {

constexpr short kTextPair = 1;  // white on black

// Whether the terminal description of TERM can be loaded: asked first, because
// a screen setup that fails keeps memory it never gives back.
bool TerminalKnown() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
  del_curterm(cur_term);
  return true;
}

// A run ended by a signal while the screen is up gives the terminal back
// first, so the shell is not left in raw mode.
void ReleaseScreenAndEnd(int signal_number) {
  endwin();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// The screen library's state for the whole run: one setup (newterm) and one
// teardown (delscreen, at the end of the process); in between the screen can
// be released (endwin) and taken back.
class Curses {
 public:
  ~Curses() {
    if (screen_ == nullptr) return;
    if (active_) endwin();
    delscreen(screen_);
  }

  bool Acquire() {
    if (active_) return true;
    if (!InteractiveConsole()) return false;
    std::fflush(stdout);
    if (screen_ == nullptr) {
      if (failed_ || !TerminalKnown()) {
        failed_ = true;
        return false;
      }
      screen_ = newterm(nullptr, stdout, stdin);
      if (screen_ == nullptr) {
        failed_ = true;
        return false;
      }
      Configure();
      for (int signal_number : {SIGTERM, SIGHUP}) std::signal(signal_number, ReleaseScreenAndEnd);
    } else {
      reset_prog_mode();
      clearok(curscr, TRUE);
    }
    active_ = true;
    werase(stdscr);
    wmove(stdscr, 0, 0);
    wrefresh(stdscr);
    return true;
  }

  void Release() {
    if (!active_) return;
    endwin();
    active_ = false;
  }

  bool active() const { return active_; }
  chtype Attribute(Look look) const {
    chtype base = colours_ ? COLOR_PAIR(kTextPair) : A_NORMAL;
    return look == Look::kText ? base : base | A_REVERSE;
  }

 private:
  void Configure() {
    raw();  // no key interrupts or suspends the run
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(kEscapeDelayMs);
    if (has_colors() && start_color() == OK) {
      colours_ = init_pair(kTextPair, COLOR_WHITE, COLOR_BLACK) == OK;
    }
    wbkgdset(stdscr, ' ' | Attribute(Look::kText));
    DefineKeys();
  }

  // The escape sequences of the usual terminals for the keys the form uses,
  // bound to codes of our own for the keys the key decoder reads in them, so
  // that they are known whatever the terminal description lists; the terminal
  // description's own strings for the Ctrl forms come on top.
  static void DefineKeys() {
    static const struct {
      const char* capability;
      Key key;
    } kCapabilities[] = {
        {"kLFT5", Key::kCtrlLeft},
        {"kRIT5", Key::kCtrlRight},
        {"kHOM5", Key::kCtrlHome},
        {"kEND5", Key::kCtrlW},
    };
    auto bind = [](const char* sequence, Key key) {
      define_key(sequence, 0);  // drops the terminal description's binding
      define_key(sequence, ScreenCodeFor(key));
    };
    for (const char* sequence : TerminalKeySequences()) {
      bind(sequence, DecodeKey(sequence, /*complete=*/true).key.key);
    }
    for (const auto& c : kCapabilities) {
      const char* value = tigetstr(c.capability);
      if (value != nullptr && value != reinterpret_cast<char*>(-1) && value[0] == '\033') {
        bind(value, c.key);
      }
    }
  }

  SCREEN* screen_ = nullptr;
  bool active_ = false;
  bool failed_ = false;
  bool colours_ = false;
};

Curses& TheCurses() {
  static Curses curses;
  return curses;
}

int PositiveEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return 0;
  int n = std::atoi(value);
  return n > 0 ? n : 0;
}

}  // namespace

bool InteractiveConsole() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

void RestoreTerminal() {
  TheCurses().Release();
  FinishPlainLine();
  std::fflush(stdout);
}

TerminalSize QueryTerminalSize() {
  TerminalSize size;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
    size.rows = ws.ws_row;
    size.cols = ws.ws_col;
  }
  if (int rows = PositiveEnv("LINES")) size.rows = rows;
  if (int cols = PositiveEnv("COLUMNS")) size.cols = cols;
  return size;
}

bool AcquireScreen() { return TheCurses().Acquire(); }
bool ScreenActive() { return TheCurses().active(); }

int ScreenRows() { return LINES; }
int ScreenCols() { return COLS; }

void ScreenClear() {
  werase(stdscr);
  wmove(stdscr, 0, 0);
}

void ScreenMove(int row, int col) { wmove(stdscr, row, col); }
int ScreenRow() { return getcury(stdscr); }
int ScreenCol() { return getcurx(stdscr); }

void ScreenWrite(std::string_view text, Look look) {
  chtype attribute = TheCurses().Attribute(look);
  for (unsigned char b : text) {
    chtype shown = (b >= 0x20 && b < 0x7F) ? b : '?';
    if (waddch(stdscr, shown | attribute) == ERR) break;  // the bottom right corner
  }
}

void ScreenLineBreak() {
  int row = getcury(stdscr);
  if (row >= LINES - 1) {
    scrollok(stdscr, TRUE);
    wscrl(stdscr, 1);
    scrollok(stdscr, FALSE);
    wmove(stdscr, LINES - 1, 0);
  } else {
    wmove(stdscr, row + 1, 0);
  }
}

void ScreenFrame(int top, int left, int height, int width) {
  if (height < 2 || width < 2) return;
  chtype attribute = TheCurses().Attribute(Look::kText);
  int bottom = top + height - 1;
  int right = left + width - 1;
  mvwhline(stdscr, top, left + 1, ACS_HLINE | attribute, width - 2);
  mvwhline(stdscr, bottom, left + 1, ACS_HLINE | attribute, width - 2);
  mvwvline(stdscr, top + 1, left, ACS_VLINE | attribute, height - 2);
  mvwvline(stdscr, top + 1, right, ACS_VLINE | attribute, height - 2);
  mvwaddch(stdscr, top, left, ACS_ULCORNER | attribute);
  mvwaddch(stdscr, top, right, ACS_URCORNER | attribute);
  mvwaddch(stdscr, bottom, left, ACS_LLCORNER | attribute);
  mvwaddch(stdscr, bottom, right, ACS_LRCORNER | attribute);
}

void ScreenShowCursor(bool visible) { curs_set(visible ? 1 : 0); }
void ScreenRefresh() { wrefresh(stdscr); }

KeyPress ScreenReadKey() {
  for (int failures = 0;;) {
    int code = wgetch(stdscr);
    if (code == ERR) {
      // A signal may interrupt the wait; a terminal that keeps failing is gone.
      if (errno == EINTR && ++failures < 100) continue;
      return Pressed(Key::kEndOfInput);
    }
    unsigned char typed = 0;
    Key key = KeyFromScreenCode(code, &typed);
    return KeyPress{key, typed};
  }
}

ScreenSnapshot::ScreenSnapshot()
    : saved_(dupwin(stdscr)), row_(getcury(stdscr)), col_(getcurx(stdscr)) {}

ScreenSnapshot::~ScreenSnapshot() {
  Restore();
  if (saved_ != nullptr) delwin(static_cast<WINDOW*>(saved_));
}

void ScreenSnapshot::Restore() {
  WINDOW* saved = static_cast<WINDOW*>(saved_);
  if (saved == nullptr || !ScreenActive()) return;
  int rows = std::min(getmaxy(saved), LINES);
  int cols = std::min(getmaxx(saved), COLS);
  werase(stdscr);
  copywin(saved, stdscr, 0, 0, 0, 0, rows - 1, cols - 1, FALSE);
  wmove(stdscr, row_, col_);
  touchwin(stdscr);
  wrefresh(stdscr);
}

int ScreenCodeFor(Key key) { return KEY_MAX + 1 + static_cast<int>(key); }

Key KeyFromScreenCode(int code, unsigned char* typed) {
  if (code > KEY_MAX) {
    int index = code - (KEY_MAX + 1);
    if (index >= 0 && index <= static_cast<int>(Key::kEndOfInput)) return static_cast<Key>(index);
    return Key::kNone;
  }
  switch (code) {
    case KEY_UP:
      return Key::kUp;
    case KEY_DOWN:
      return Key::kDown;
    case KEY_LEFT:
      return Key::kLeft;
    case KEY_RIGHT:
      return Key::kRight;
    case KEY_HOME:
    case KEY_A1:
      return Key::kHome;
    case KEY_END:
    case KEY_C1:
      return Key::kEnd;
    case KEY_PPAGE:
    case KEY_A3:
      return Key::kPgUp;
    case KEY_NPAGE:
    case KEY_C3:
      return Key::kPgDn;
    case KEY_IC:
      return Key::kIns;
    case KEY_DC:
      return Key::kDel;
    case KEY_BTAB:
      return Key::kShiftTab;
    case KEY_BACKSPACE:
      return Key::kBackspace;
    case KEY_ENTER:
      return Key::kEnter;
    case KEY_RESIZE:
      return Key::kResize;
    case 0x08:
      return Key::kCtrlBackspace;
    default:
      break;
  }
  if (code < 0 || code > 0xFF) return Key::kNone;
  char byte = static_cast<char>(code);
  Decoded d = DecodeKey(std::string_view(&byte, 1), true);
  if (d.key.key == Key::kChar && typed != nullptr) *typed = d.key.ch;
  return d.key.key;
}

}  // namespace refyears
