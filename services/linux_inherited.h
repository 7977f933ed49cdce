// Descriptors the door inherits from the BBS and does not use: WWIV hands a
// door its listening socket, a node lock file and pipes of its own. None of
// them may reach the sysop's shell or any program the door starts.
#pragma once

namespace services::linuxmachine {

// Marks every inherited descriptor above standard error close-on-exec. The
// numbers stay as they are, so a descriptor a drop file names is still found
// there; the door itself goes on using what it needs. Call first thing, before
// the door opens descriptors of its own.
void keepInheritedFromPrograms();

}  // namespace services::linuxmachine
