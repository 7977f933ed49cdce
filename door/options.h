// quilbord's options, read before anything else: no drop file is named like
// an option, so they never clash with a call. Every other command line is the
// drop file's path, as the BBS wrote it.
#pragma once
#include <string>
#include <vector>

namespace door {

enum class DoorRequest {
  call,       // no option: run the call (or local mode) from the command line
  help,       // -h, --help: usage on standard output
  version,    // -V, --version
  calls,      // --calls: the calls running in the door directory
  attach,     // --attach [ID]: lend this terminal to a call
  show,       // --show [FORMAT]: the wall on standard output
  wall,       // --wall: the six lines with their slot numbers
  deleteLine, // --delete N [--yes]: line N taken off the wall
  misused,    // one of the commands above with other arguments
  badOption,  // an option the door does not know
};

// What --show prints.
enum class ShowFormat { text, ansi, utf8, html, htmlFragment, json };

struct DoorOptions {
  DoorRequest request = DoorRequest::call;
  std::string option;  // the option as given (the unknown one for badOption)
  std::string callId;  // --attach's ID, empty when left out
  ShowFormat format = ShowFormat::text;
  int slot = 0;        // --delete's line, 1 to 6
  bool yes = false;    // --delete --yes: no question first
};

// --calls, --attach, --show, --wall and --delete are commands of their own:
// they stand first, with only their own arguments after them (--attach an
// ID, --show a format, --delete a slot and --yes). Otherwise the first option
// among the arguments decides; an argument is an option when it starts with
// '-' and has more to it.
DoorOptions readOptions(const std::vector<std::string>& arguments);

// The texts of --help and --version, and the one-line error of an unknown
// option (each with its line end).
std::string usageText();
std::string versionText();
std::string badOptionText(const std::string& option);
// The usage of a command given other arguments (option: the command).
std::string misusedText(const std::string& option);

}  // namespace door
