// The command line and the drop file the BBS wrote: which type it is, and the
// fields the door takes from it into the call state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services/services.h"

namespace door {

// The program's arguments (without the program's own name) joined with single
// blanks: the command-line text of a DOS program.
std::string commandLineOf(const std::vector<std::string>& arguments);

// Fills the call state from call.commandLine and the drop file it names, or
// shows the error on the sysop's console and ends the program with exit code 0.
void READDROPFILE();

// 1 when path (whose last part may hold the wildcards * and ?) names exactly
// one existing ordinary file, else 0.
int16_t FEXIST(const std::string& path);

// The type of a DOOR32.SYS, the one drop file that can hand a line over.
constexpr int16_t kDoor32Type = 9;

// The drop-file type of an upper-cased path: 1..9, or -1 when none fits.
int16_t dropTypeOf(const std::string& path);

// The caller's line a DOOR32.SYS names, for the services: its descriptor,
// and telnet on a socket by default for comm types 2 and 0 except under
// Synchronet, whose socket carries the caller's bytes with telnet already
// taken off. With comm type 0 only a socket counts.
services::HandedLine handedLine();

}  // namespace door
