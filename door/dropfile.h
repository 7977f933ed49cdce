// The command line and the drop file the BBS wrote: which type it is, and the
// fields the door takes from it into the call state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace door {

// The program's arguments (without the program's own name) joined with single
// blanks: the command-line text of a DOS program.
std::string COMMANDLINE(const std::vector<std::string>& arguments);

// Fills the call state from call.commandLine and the drop file it names, or
// shows the error on the sysop's console and ends the program with exit code 0.
void READDROPFILE();

// 1 when path (whose last part may hold the wildcards * and ?) names exactly
// one existing ordinary file, else 0.
int16_t FEXIST(const std::string& path);

// The drop-file type of an upper-cased path: 1..8, or -1 when none fits.
int16_t DROPTYPEOF(const std::string& path);

}  // namespace door
