// The sockets of the calls in the door directory ("quilbord-<pid>.sock"):
// finding them, telling one whose door has gone, and proving that a door of
// this directory serves one before a byte is written to it. Anything in the
// directory can be planted by a process of the door's own user, so a name,
// an owner or an answer proves nothing on its own; nothing here blocks.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace services::linuxmachine {

// The socket name of the door with this process id.
std::string callSocketName(pid_t pid);

// The names in the current directory that have the form of a call socket,
// in order of the process id they name; whatever the files are.
std::vector<std::string> callSocketNames();

// The process id a name of that form gives; 0 for any other name.
pid_t pidOfCallSocketName(const std::string& name);

// What a file of the directory named like a call socket turned out to be.
struct CallSocket {
  enum class Kind {
    door,      // proven: a door of this directory listens on it; fd is connected to it, and
               // every packet read from fd names its sender (the door's greeting must be from pid)
    notACall,  // a file that is not a socket, or a socket no door of this directory serves
    stale,     // a socket nobody listens on, left by a door that was killed: removed
    denied,    // this user may not connect (another user's call)
    full,      // its listener takes no connections now (a stopped door, a planted socket)
    vanished,  // gone before it could be looked at
  };
  Kind kind = Kind::vanished;
  std::string name;
  std::string why;  // notACall: what it is, or which part of the proof failed
  int fd = -1;      // door: the connection (non-blocking, close-on-exec); the caller closes it
  pid_t pid = 0;    // door: the server's process id
  uid_t uid = 0;    // door: the user it runs as
};

// Looks at one name: never follows a link, never writes to the socket,
// removes it only when it is a socket nobody listens on.
CallSocket reachCallSocket(const std::string& name);

// At a door's start: removes the sockets of doors that were killed, and
// touches nothing else.
void removeStaleCallSockets();

}  // namespace services::linuxmachine
