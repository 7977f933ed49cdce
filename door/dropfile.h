// The command line and the drop file the BBS wrote: which type it is, and the
// fields the door takes from it into the call state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "door/callstate.h"
#include "services/services.h"

namespace door {

// The program's arguments (without the program's own name) joined with single
// blanks: the command-line text of a DOS program.
std::string commandLineOf(const std::vector<std::string>& arguments);

// Fills the call state from call.commandLine and the drop file it names, or
// shows the error on the sysop's console and ends the program with exit code 0.
void READDROPFILE(CallState& call);

// 1 when path (whose last part may hold the wildcards * and ?) names exactly
// one existing ordinary file, else 0.
int16_t FEXIST(const std::string& path);

// The type of a DOOR32.SYS, the one drop file that can hand a line over.
constexpr int16_t kDoor32Type = 9;

// A kind of drop file the door reads: how its name is known and how it is read.
struct DropFileType {
  int16_t number;                             // the call state's DROPTYPE
  const char* name;                           // the name BBS software gives it
  bool (*named)(const std::string& upperPath);  // whether an upper-cased path names this type
  size_t bytes;                               // read from the file's start at the most
  void (*read)(CallState& call, const std::string& data);  // fills the call state from those bytes
};

// Every type, in the order their names are tested.
std::span<const DropFileType> dropFileTypes();

// The drop-file type of an upper-cased path, or -1 when none fits.
int16_t dropTypeOf(const std::string& path);

// The caller's line a DOOR32.SYS names, for the services: its descriptor,
// and telnet on a socket by default for comm types 2 and 0 except under
// Synchronet, whose socket carries the caller's bytes with telnet already
// taken off. With comm type 0 only a socket counts.
services::HandedLine handedLine(const CallState& call);

}  // namespace door
