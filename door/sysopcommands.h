// The sysop's commands for the calls running in the door directory, instead
// of serving a call: `--calls` lists them, `--attach [ID]` lends this
// terminal to one as its sysop's terminal until Ctrl-] or its end.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace door {

// The exit code when the arguments name one of the commands; nothing when
// they are a call's.
std::optional<int> runSysopCommand(const std::vector<std::string>& arguments);

// During a call: lets a sysop attach to it, under the node number the drop
// file gives, else its COM port.
void offerSysopAttach();

// What the sysop types for this call: the node number, else "COM<port>".
std::string callId();

}  // namespace door
