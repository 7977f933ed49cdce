// The sysop's after-save command on Linux: the program that quilbord.ports
// names (AFTER-SAVE=path), started for each line a caller stores. It runs
// detached: in a session of its own, reparented to init, its standard input,
// output and error on /dev/null and no other descriptor of the door's, so it
// can neither reach the caller nor hold the node. The line comes in its
// environment, never on a command line: the program is executed directly,
// with no shell and its path as its only argument.
//   QUILL_LINE        the line, UTF-8, a control character as '?'
//   QUILL_AUTHOR      the caller's name, the same way
//   QUILL_COLOR       its colour, 1 to 15
//   QUILL_COLOR_NAME  the colour's name ("light red")
//   QUILL_NODE        the node number from the drop file, empty without one
#pragma once
#include <string>
#include <vector>

#include "services/services.h"

namespace services::linuxmachine {

// How long the door waits, at most, to learn whether the program started.
constexpr int kAfterSaveWaitMs = 1000;

// The environment the program gets: the door's own, with the five variables
// above set for the line (replacing any the door inherited).
std::vector<std::string> afterSaveEnvironment(char** inherited, const SavedLine& line);

// Starts the program at path for the line; empty, or why it did not start.
std::string startAfterSave(const std::string& path, const SavedLine& line);

}  // namespace services::linuxmachine
