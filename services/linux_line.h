// The caller's line on Linux: standard input and output by default (a
// pseudo-terminal, a socket or a pipe), or a serial device from the ports
// file. A terminal is put into raw mode for the call and restored after.
// Received bytes go into a bounded ring; bytes to send are gathered in a
// bounded buffer and written in large writes. Nothing here waits: the
// machine polls the descriptors this line names.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "services/lineends.h"
#include "services/linux_ports.h"
#include "services/machine.h"
#include "services/telnet.h"

namespace services::linuxmachine {

constexpr size_t kReceiveBuffer = 4096;
// Output gathered before a write. The sender waits (in the library, where the
// status tick keeps running) while this much or more has not gone out.
constexpr size_t kSendBuffer = 65536;

// One direction of the line and how it can be used without blocking.
struct Endpoint {
  enum class Mode {
    socket,       // send/recv with MSG_DONTWAIT
    nonblocking,  // a descriptor of our own, opened with O_NONBLOCK
    blocking,     // the inherited descriptor: poll first, then small writes
  };
  int fd = -1;
  int original = -1;  // the descriptor it was made from
  bool owned = false;
  Mode mode = Mode::blocking;
};

struct SavedTerminal {
  int fd = -1;
  bool valid = false;
  termios settings{};
};

struct CallerLine {
  bool open = false;
  Endpoint in, out;
  bool serial = false;
  bool watchCarrierDetect = false;
  bool dead = false;  // end of file or a hard error: the carrier is gone
  // Telnet on a handed-over socket: the caller's bytes pass through the
  // filter on their way into the ring.
  std::optional<telnet::Filter> telnetFilter;
  // Every other line takes the NUL or LF of a caller's CR NUL or CR LF out
  // here, so that an Enter is one key on every kind of line.
  lineends::Folder enterFolder;
  // Every 255 sent is doubled: on a telnet socket, and on standard output
  // behind a telnet relay that does not escape it.
  bool doubleIac = false;
  SavedTerminal savedIn, savedOut;
  uint8_t ring[kReceiveBuffer];
  size_t head = 0, count = 0;
  // Bytes to send, in order: those from `sentUpTo` on have not gone out yet.
  std::string outgoing;
  size_t sentUpTo = 0;

  // The line on two descriptors (standard input and output in the door).
  void openStreams(int inFd, int outFd);
  // A serial device: raw, the data format and flow control asked for, the
  // speed when one is given, DTR and RTS raised. A device that cannot be
  // opened is a fatal error.
  void openDevice(const PortMapping& mapping, const LineSettings& settings);
  // The open line's terminal made a serial line: raw in the data format and
  // flow control asked for, at the speed when it is not 0; its carrier read
  // from its modem lines when it has them and watchCarrier allows.
  void setUpSerial(const LineSettings& settings, int32_t speed, bool watchCarrier);
  void close();  // puts the line back as it was; safe to repeat

  void pump();     // takes whatever has arrived into the ring, as far as it has room
  bool waiting();  // a received byte waits (reads the line only when the ring is empty)
  uint8_t read();
  void purge();
  // Adds the bytes to the output; writes once a buffer's worth has gathered.
  // Dropped at once while the carrier is down and dropWhileNoCarrier is set,
  // and always on a dead line.
  void send(const char* bytes, size_t n, bool dropWhileNoCarrier);
  // Writes what the line takes now, without waiting. On a line that takes
  // nothing while its carrier is down the bytes are dropped: nobody will take them.
  void flush();
  size_t unsent() const { return outgoing.size() - sentUpTo; }
  bool backlogged() const { return unsent() >= kSendBuffer; }
  void dropUnsent();
  bool noCarrier();
  void dtr(bool on);

  // The descriptor to wait on for input; -1 when nothing more can come now.
  int inputFd() const;
  // The descriptor to wait on until it takes more output; -1 when nothing waits to go out.
  int outputFd() const;
  // Whether the line sends on the door's standard output.
  bool onStandardOutput() const;

 private:
  // Every received byte enters the ring here, every byte to send the output here.
  void push(const uint8_t* bytes, size_t n);
  void queue(const char* bytes, size_t n);
  // The telnet taken out of received bytes (data may be bytes itself); its
  // answers join the output. Returns the count of data bytes.
  size_t telnetIn(const uint8_t* bytes, size_t n, uint8_t* data);
};

// Settings for a serial device: raw, the data bits, parity and stop bits,
// local mode (carrier is read from the modem status instead), the flow
// control (1 XON/XOFF, 2 RTS/CTS, any other nonzero both), and the speed
// when it is not 0. Never a hang-up on close: the BBS takes the caller back.
void makeSerial(termios& t, const LineSettings& settings, int32_t speed);

// The device a descriptor is on (0 when it is no character device); for
// /dev/tty the terminal it stands for.
dev_t terminalDevice(int fd);

// The terminal speed nearest to a bit rate.
speed_t nearestSpeed(int32_t bitsPerSecond);

}  // namespace services::linuxmachine
