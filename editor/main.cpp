// quconf: edits the door's settings in quilbord.cfg at the sysop's terminal.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/fatal.h"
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
  config::SETFATALHANDLER(reportFatal);
  editor::QUCONF();
  editor::RESTOREPOSIXTERMINAL();
  return 0;
}
