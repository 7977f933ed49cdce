// quconf: edits the door's settings in quilbord.cfg at the sysop's terminal.
#include <algorithm>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "base/fatal.h"
#include "config/config.h"
#include "editor/console.h"
#include "editor/posixterminal.h"
#include "editor/quconf.h"

namespace {

// quconf reads no arguments; only the options are looked at, so that --help
// never starts the editor (which would write quilbord.cfg). Returns the exit
// code when an option ends the program, or -1 to go on.
int answerOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option.size() < 2 || option[0] != '-') continue;
    if (option == "-h" || option == "--help") {
      std::fputs(editor::usageText().c_str(), stdout);
      return 0;
    }
    if (option == "-V" || option == "--version") {
      std::fputs(editor::versionText().c_str(), stdout);
      return 0;
    }
    std::fprintf(stderr, "quconf: unknown option '%s' (see quconf --help)\n", option.c_str());
    return 1;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = answerOptions(argc, argv); code >= 0) return code;
  // The editor is the sysop's keyboard and screen; without a terminal it
  // would read its keys from a file or a pipe, and its first act is to write
  // quilbord.cfg. Refused before anything is touched.
  if (!isatty(STDIN_FILENO)) {
    std::fputs("quconf: standard input is not a terminal; run quconf at the sysop's terminal\n", stderr);
    return 1;
  }
  editor::PosixTerminal terminal;
  editor::Console console(terminal);
  // A terminal that cannot tell its size is taken as the PC's screen. One too
  // small would fold the menu into nonsense: refused before anything is done.
  const editor::TerminalSize size = terminal.size();
  if (size.rows > 0) {
    if (size.cols < editor::kScreenCols || size.rows < editor::kLeastRows) {
      terminal.restore();
      std::fprintf(stderr,
                   "quconf: this terminal has %d columns and %d rows; the editor needs at least "
                   "%d columns and %d rows\n",
                   size.cols, size.rows, editor::kScreenCols, editor::kLeastRows);
      return 1;
    }
    console.setScreenRows(std::min(size.rows, editor::kScreenRows));
  }
  try {
    // Q saves: a file that cannot be written is refused before any edit.
    config::requireWritableConfig();
    editor::QUCONF(console);
  } catch (const base::FatalReport& report) {  // put the terminal back, then show it
    console.flush();
    terminal.restore();
    std::fprintf(stderr, "quconf: %s\n", report.text.c_str());
    return 1;
  }
  terminal.restore();
  return 0;
}
