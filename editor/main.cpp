// quconf: edits the door's settings in quilbord.cfg at the sysop's terminal.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/fatal.h"
#include "editor/console.h"
#include "editor/posixterminal.h"
#include "editor/quconf.h"

namespace {

// A failed file operation: the terminal is put back before the report.
[[noreturn]] void reportFatal(const std::string& text) {
  editor::flushConsole();
  editor::RESTOREPOSIXTERMINAL();
  std::fprintf(stderr, "quconf: %s\n", text.c_str());
  std::exit(1);
}

}  // namespace

int main() {
  editor::USETERMINAL(editor::OPENPOSIXTERMINAL());
  base::SETFATALHANDLER(reportFatal);
  // A terminal that cannot tell its size is taken as the PC's screen. One too
  // small would fold the menu into nonsense: refused before anything is done.
  editor::TerminalSize size = editor::POSIXTERMINALSIZE();
  if (size.rows > 0) {
    if (size.cols < editor::kScreenCols || size.rows < editor::kLeastRows) {
      editor::RESTOREPOSIXTERMINAL();
      std::fprintf(stderr,
                   "quconf: this terminal has %d columns and %d rows; the editor needs at least "
                   "%d columns and %d rows\n",
                   size.cols, size.rows, editor::kScreenCols, editor::kLeastRows);
      return 1;
    }
    editor::setScreenRows(std::min(size.rows, editor::kScreenRows));
  }
  editor::QUCONF();
  editor::RESTOREPOSIXTERMINAL();
  return 0;
}
