// The optional settings file "quilbord.ports" in the door's directory maps a
// COM port number to a serial device; a port without a line there is the
// door's standard input and output. Lines:
//   # a comment
//   COM1=/dev/ttyS0
//   COM2=/dev/ttyUSB0 ignore-carrier
//   COM3=/dev/ttyS2 speed=57600
//   SOCKET=RAW
//   STDIO=TELNET-RELAY
//   AFTER-SAVE=/srv/bbs/doors/quillboard/after-save
//   CHARSET=UTF-8
// "ignore-carrier" is for a device that does not report carrier detect;
// "speed=N" sets the line's speed when the door opens it (without it the
// speed is left as the BBS or the system set it). "SOCKET=TELNET" or
// "SOCKET=RAW" says whether a socket a DOOR32.SYS hands over carries telnet,
// for BBS software the door's guess gets wrong. "STDIO=TELNET-RELAY" says
// that standard output reaches the caller through a relay that speaks telnet
// to the caller but passes a byte 255 as it is (WWIV's STDIO mode), so the
// door doubles it; "STDIO=RAW", the default, sends it as it is.
// "AFTER-SAVE=path" names the program the door starts after a caller's line
// is stored (the whole rest of the line is the path).
// "CHARSET=UTF-8" or "CHARSET=CP437" gives the caller's character set
// instead of asking the caller's terminal ("CHARSET=AUTO", the default).
// Blank lines, comments, lines of another form and words not understood are
// passed over.
#pragma once
#include <cstdint>
#include <string>

#include "services/services.h"

namespace services::linuxmachine {

constexpr const char kPortsFile[] = "quilbord.ports";

struct PortMapping {
  std::string device;        // empty: standard input and output
  bool ignoreCarrier = false;
  int32_t speed = 0;         // bit/s; 0 leaves the speed as it is
};

// The mapping of one port in the text of a settings file.
PortMapping findPort(const std::string& settings, int port);

// Whether a handed-over socket carries telnet, as the settings file says it.
enum class SocketTelnet { unsaid, telnet, raw };
SocketTelnet findSocketTelnet(const std::string& settings);

// Whether the caller's standard output needs every 255 doubled, as the
// settings file says it.
enum class StdioRelay { raw, telnet };
StdioRelay findStdioRelay(const std::string& settings);

// The after-save command's path, empty when none is set.
std::string findAfterSave(const std::string& settings);

// The caller's character set as the settings file says it.
Charset findCharset(const std::string& settings);

// Read the settings file of the current directory; a missing file says
// nothing. A file that exists but cannot be read is a fatal error.
std::string readPortsSettings();  // the file's text, for the find* above
std::string lookUpAfterSave();

}  // namespace services::linuxmachine
