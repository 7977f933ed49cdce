/*
 * Turns the command line into one DoorOptions value, which main acts on before it installs the
 * machine or reads a drop file, and holds the texts printed for help, version and errors. A
 * command in first place goes to readCommand, which checks the arguments after it; any other
 * command line is scanned for its first option. When neither applies, the default DoorOptions
 * stands for an ordinary call. Nothing here prints or ends the program: a bad command line comes
 * back as a request of its own, with the option kept for the error text.
 */
#include "door/options.h"

#include "door/product.h"

namespace door {

namespace {

// A lone "-" does not count, and neither does /LOCAL, so both stay part of an ordinary call's
// command line.
bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// Used twice: readOptions asks it about the first argument, requestOf about an option found later.
bool isCommand(const std::string& option) {
  for (const char* command : {"--calls", "--attach", "--show", "--wall", "--delete"})
    if (option == command) return true;
  return false;
}

// Reached for options that do not stand first as a command. A command found here is therefore out
// of place: "DOOR.SYS --wall" gives misused, and the sysop sees the usage of --wall instead of an
// unknown option.
DoorRequest requestOf(const std::string& option) {
  if (option == "-h" || option == "--help") return DoorRequest::help;
  if (option == "-V" || option == "--version") return DoorRequest::version;
  if (isCommand(option)) return DoorRequest::misused;
  return DoorRequest::badOption;
}

struct FormatName {
  const char* name;
  ShowFormat format;
};
// The names --show accepts, compared exactly and with case. usageText and misusedText spell them
// out again, so a new format has to be added in all three places.
constexpr FormatName kFormats[] = {
    {"text", ShowFormat::text}, {"ansi", ShowFormat::ansi},
    {"utf8", ShowFormat::utf8}, {"html", ShowFormat::html},
    {"html-fragment", ShowFormat::htmlFragment}, {"json", ShowFormat::json},
};

// The arguments after the command, checked; misused when they do not fit.
DoorOptions readCommand(const std::string& command, const std::vector<std::string>& rest) {
  DoorOptions options;
  options.option = command;
  // Assumed from the start and replaced once the arguments fit, so each branch below can simply
  // fall through on a mismatch.
  options.request = DoorRequest::misused;
  if (command == "--calls" || command == "--wall") {
    if (rest.empty()) options.request = command == "--calls" ? DoorRequest::calls : DoorRequest::wall;
  } else if (command == "--attach") {
    if (rest.size() <= 1) {
      options.request = DoorRequest::attach;
      // An ID left out and an empty one give the same empty callId, which attachToCall takes as
      // "whichever call is running".
      options.callId = rest.empty() ? "" : rest[0];
    }
  } else if (command == "--show") {
    // With no format the request changes and options.format keeps its default, text. Two or more
    // arguments match neither test and stay misused.
    if (rest.empty()) options.request = DoorRequest::show;
    for (const FormatName& f : kFormats) {
      if (rest.size() == 1 && rest[0] == f.name) {
        options.request = DoorRequest::show;
        options.format = f.format;
      }
    }
  } else if (command == "--delete") {
    // Slot and --yes may come in either order, so they are counted first and judged after the
    // loop. "3 --yes" and "--yes 3" both give slot 3 without a question; "3 4" counts two slots
    // and is misused.
    int slots = 0, yes = 0, slot = 0;
    for (const std::string& argument : rest) {
      if (argument == "--yes" || argument == "-y") {
        // Also counted, so that --yes given twice is refused.
        ++yes;
      } else if (argument.size() == 1 && argument[0] >= '1' && argument[0] <= '6') {
        ++slots;
        slot = argument[0] - '0';
      } else {
        return options;
      }
    }
    if (slots == 1 && yes <= 1) {
      options.request = DoorRequest::deleteLine;
      options.slot = slot;
      options.yes = yes == 1;
    }
  }
  return options;
}

}  // namespace

DoorOptions readOptions(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && isCommand(arguments[0]))
    return readCommand(arguments[0], std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  // The first option decides, and what follows it is not looked at: "-h --bogus" shows the help.
  for (const std::string& argument : arguments) {
    if (isOption(argument)) {
      DoorOptions options;
      options.request = requestOf(argument);
      options.option = argument;
      return options;
    }
  }
  return {};
}

std::string usageText() {
  return "Usage: quilbord DROPFILE\n"
         "  or:  quilbord [/LOCAL]\n"
         "  or:  quilbord --calls | --attach [ID]\n"
         "  or:  quilbord --show [FMT] | --wall | --delete N [--yes]\n"
         "  or:  quilbord OPTION\n"
         "The Quillboard oneliners door. The BBS starts it in the door's directory\n"
         "with the path of the caller's drop file (DOOR.SYS, DORINFO1.DEF, ...); the\n"
         "caller is on standard input and output. Without a drop file, or with\n"
         "/LOCAL, it runs in local mode in the sysop's terminal.\n"
         "\n"
         "  --calls        list the calls running in this door directory\n"
         "  --attach [ID]  lend this terminal to a call as its sysop's terminal\n"
         "                 (Ctrl-] gives it back)\n"
         "  --show [FMT]   print the wall as it stands, logging nothing; FMT is text\n"
         "                 (the default), ansi, utf8, html, html-fragment or json\n"
         "  --wall         list the six lines of the wall with their slot numbers\n"
         "  --delete N     take line N (1-6) off the wall; on a terminal it asks\n"
         "                 first, --yes (or -y) does not\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "Files, in the current directory: quilbord.cfg (settings, see quconf),\n"
         "quilbord.qwb (the oneliners), quilbord.log, the wall picture (qugrn.ans),\n"
         "quilbord.ports (optional: serial ports, telnet on the caller's line, the\n"
         "after-save command).\n"
         "\n"
         "Exit status: 0 at every end of a call, also when the drop file is missing\n"
         "or of no known type; 1 on a fatal error, an unknown option, or local mode\n"
         "without a terminal; 128+N when ended by signal N. --calls ends with 0;\n"
         "--attach with 0 once the terminal is given back, 1 when there is no call\n"
         "to attach to. --show and --wall end with 0, 1 when a file cannot be read;\n"
         "--delete with 0 once the line is deleted, else 1.\n"
         "\n"
         "Full documentation: man quilbord (in the source tree, before it is\n"
         "installed: man -l share/man/quilbord.1)\n";
}

std::string versionText() {
  return "quilbord (" + product.PRODUCTNAME + ") " + product.VERSIONTEXT + "\n" + "Copyright (C) " +
         product.RELEASEYEAR + " " + product.MAKERNAME + " " + product.MAKERSUFFIX + "\n";
}

std::string badOptionText(const std::string& option) {
  return "quilbord: unknown option '" + option + "' (see quilbord --help)\n";
}

std::string misusedText(const std::string& option) {
  if (option == "--show") return "usage: quilbord --show [text|ansi|utf8|html|html-fragment|json]\n";
  if (option == "--wall") return "usage: quilbord --wall\n";
  if (option == "--delete")
    return "usage: quilbord --delete N [--yes]   (N: the line's slot, 1 to 6, as quilbord --wall shows)\n";
  // Shared by --calls and --attach, the two commands without a branch above.
  return "usage: quilbord --calls | quilbord --attach [ID]\n";
}

}  // namespace door
