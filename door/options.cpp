#include "door/options.h"

#include "door/product.h"

namespace door {

namespace {

bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

DoorRequest requestOf(const std::string& option) {
  if (option == "-h" || option == "--help") return DoorRequest::help;
  if (option == "-V" || option == "--version") return DoorRequest::version;
  if (option == "--calls" || option == "--attach") return DoorRequest::misused;
  return DoorRequest::badOption;
}

}  // namespace

DoorOptions readOptions(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && (arguments[0] == "--calls" || arguments[0] == "--attach")) {
    const bool calls = arguments[0] == "--calls";
    if (arguments.size() > (calls ? 1u : 2u)) return {DoorRequest::misused, arguments[0], ""};
    if (calls) return {DoorRequest::calls, arguments[0], ""};
    return {DoorRequest::attach, arguments[0], arguments.size() == 2 ? arguments[1] : ""};
  }
  for (const std::string& argument : arguments) {
    if (isOption(argument)) return {requestOf(argument), argument, ""};
  }
  return {};
}

std::string usageText() {
  return "Usage: quilbord DROPFILE\n"
         "  or:  quilbord [/LOCAL]\n"
         "  or:  quilbord --calls | --attach [ID]\n"
         "  or:  quilbord OPTION\n"
         "The Quillboard oneliners door. The BBS starts it in the door's directory\n"
         "with the path of the caller's drop file (DOOR.SYS, DORINFO1.DEF, ...); the\n"
         "caller is on standard input and output. Without a drop file, or with\n"
         "/LOCAL, it runs in local mode in the sysop's terminal.\n"
         "\n"
         "  --calls        list the calls running in this door directory\n"
         "  --attach [ID]  lend this terminal to a call as its sysop's terminal\n"
         "                 (Ctrl-] gives it back)\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "Files, in the current directory: quilbord.cfg (settings, see quconf),\n"
         "quilbord.qwb (the oneliners), quilbord.log, the wall picture (qugrn.ans),\n"
         "quilbord.ports (optional: serial ports, telnet on the caller's line).\n"
         "\n"
         "Exit status: 0 at every end of a call, also when the drop file is missing\n"
         "or of no known type; 1 on a fatal error, an unknown option, or local mode\n"
         "without a terminal; 128+N when ended by signal N. --calls ends with 0;\n"
         "--attach with 0 once the terminal is given back, 1 when there is no call\n"
         "to attach to.\n"
         "\n"
         "Full documentation: man quilbord (in the source tree, before it is\n"
         "installed: man -l share/man/quilbord.1)\n";
}

std::string versionText() {
  SETPRODUCT();
  return "quilbord (" + product.PRODUCTNAME + ") " + product.VERSIONTEXT + "\n" + "Copyright (C) " +
         product.RELEASEYEAR + " " + product.MAKERNAME + " " + product.MAKERSUFFIX + "\n";
}

std::string badOptionText(const std::string& option) {
  return "quilbord: unknown option '" + option + "' (see quilbord --help)\n";
}

std::string misusedText() { return "usage: quilbord --calls | quilbord --attach [ID]\n"; }

}  // namespace door
