/*
 * Sends cursor moves and text either to the active screen or to one shared plain-line renderer.
 * The renderer gathers a row in a line buffer and appends finished lines to a pending text, which
 * reaches standard output on a flush or at exit. WritePlain flushes first, so its bytes follow the
 * earlier lines.
 */
#include "console/console.h"

#include <cstdio>

namespace refyears {
namespace {

constexpr int kPlainMaxRow = 24;

struct PlainConsole {
  // Declared before lines, which keeps a pointer to it.
  std::string pending;  // printed lines not yet handed to standard output
  PlainLines lines{&pending};

  ~PlainConsole() {
    lines.Finish();
    Flush();
  }

  void Flush() {
    if (pending.empty()) return;
    std::fwrite(pending.data(), 1, pending.size(), stdout);
    pending.clear();
  }
};

PlainConsole& Plain() {
  static PlainConsole plain;
  return plain;
}

}  // namespace

void PlainLines::Emit() {
  sink_->append(line_);
  sink_->push_back('\n');
  line_.clear();
  open_ = false;
}

void PlainLines::Clear() {
  if (open_ && !line_.empty()) Emit();
  row_ = col_ = 0;
  open_ = true;
  line_.clear();
}

void PlainLines::SetCursor(int row, int col) {
  // A move within the same row keeps its text and changes only the column.
  if (row != row_) {
    if (open_ && !line_.empty()) Emit();
    line_.clear();
    row_ = row;
    open_ = true;
  }
  col_ = col;
}

void PlainLines::Write(std::string_view text) {
  open_ = true;
  line_.append(text);
  col_ += static_cast<int>(text.size());
}

void PlainLines::LineBreak() {
  // An open row is emitted even when empty; once Finish has printed it, open_ is false and no
  // second newline is added.
  if (open_) Emit();
  ++row_;
  col_ = 0;
  open_ = true;
}

void PlainLines::Finish() {
  if (open_ && !line_.empty()) Emit();
}

// Leaves open_ unchanged, so a LineBreak on an open row still prints an empty line.
std::string PlainLines::TakeRow() {
  std::string row;
  row.swap(line_);
  return row;
}

void ClearScreen() {
  if (ScreenActive()) {
    ScreenClear();
  } else {
    Plain().lines.Clear();
  }
}

void SetCursor(int row, int col) {
  if (ScreenActive()) {
    ScreenMove(row, col);
  } else {
    Plain().lines.SetCursor(row, col);
  }
}

int CursorRow() { return ScreenActive() ? ScreenRow() : Plain().lines.row(); }
int CursorCol() { return ScreenActive() ? ScreenCol() : Plain().lines.col(); }
int MaxRow() { return ScreenActive() ? ScreenRows() - 1 : kPlainMaxRow; }

void WriteText(std::string_view text, Look look) {
  if (ScreenActive()) {
    ScreenWrite(text, look);
  } else {
    Plain().lines.Write(text);
  }
}

void LineBreak() {
  if (ScreenActive()) {
    ScreenLineBreak();
  } else {
    Plain().lines.LineBreak();
  }
}

void FinishPlainLine() {
  Plain().lines.Finish();
  Plain().Flush();
  std::fflush(stdout);
}

std::string TakePlainRow() { return Plain().lines.TakeRow(); }

void WritePlain(std::string_view text) {
  FinishPlainLine();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace refyears
