// The call: what the command line and the drop file say about the caller and
// the line. Numbers stay decimal texts until the door builds the library's
// set-up from them (door/callsetup). The door's main holds the one of its
// call and hands it to what reads or fills it.
#pragma once
#include <cstdint>
#include <string>

namespace door {

struct CallState {
  std::string commandLine;  // the program's arguments joined with single blanks
  std::string DROPPATH;     // command line, upper-cased; "No file Name" in local mode
  int16_t DROPTYPE = -1;    // -1 unknown, 0 local mode, else a drop-file type's number (door/dropfile.h)
  bool DROPREAD = false;    // a drop file was read and closed
  std::string USERNAME;
  std::string LOCATION;
  std::string BAUDTEXT;
  std::string COMPORT;      // "0": no port (local)
  std::string EMULCODE;     // "0" or empty ASCII, "1" ANSI, "2" AVATAR
  std::string MINUTESTEXT;
  std::string SECLEVEL;
  std::string BBSNAME;
  std::string node;         // the node number where the drop file gives one, else empty
  bool REDOWALL = false;    // asks the main loop for another wall pass

  // DOOR32.SYS only: how the BBS hands the caller's line over.
  int32_t commType = 0;      // 0 local, 1 serial, 2 telnet
  int32_t lineHandle = -1;   // the descriptor the caller is on; below 0 none
  std::string bbsSoftware;   // the BBS software's name and version
};

// Whether the call has a caller: a drop file was read. Only the sysop's own
// run, started by hand without one (local mode), has none.
bool hasCaller(const CallState& call);

// Nothing at all on the command line: the sysop's trial run. "/LOCAL" is
// local mode too, but keeps the drop file's user name.
bool commandLineEmpty(const CallState& call);

// The port the drop file names, read as a number the way the library reads
// its port (0: none named; for a DOOR32.SYS 0 is comm type 0).
int16_t namedPort(const CallState& call);

}  // namespace door
