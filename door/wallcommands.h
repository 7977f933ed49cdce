// The sysop's commands on the wall outside a call: `--show` prints it as it
// stands in one of the formats, `--wall` lists its lines with their slots,
// `--delete N` takes one off. None of them logs a read or creates a file;
// each returns the exit code, and a file that fails is said on standard
// error, naming the file.
#pragma once
#include "door/options.h"

namespace door {

int showWall(ShowFormat format);
int listWall();
// confirmed: --yes, no question first.
int deleteLine(int slot, bool confirmed);

}  // namespace door
