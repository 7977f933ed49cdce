// A serial device for the caller: which port the ports file maps to which
// device, and the terminal settings the door gives that device.
#include <gtest/gtest.h>
#include <termios.h>

#include <ostream>
#include <string>

#include "services/linux_line.h"
#include "services/linux_aftersave.h"
#include "services/linux_ports.h"

namespace {

using services::LineSettings;
using services::linuxmachine::findPort;
using services::linuxmachine::makeSerial;
using services::linuxmachine::nearestSpeed;
using services::linuxmachine::PortMapping;

// The fields file and port go into findPort, and the last three are the mapping it must return. An
// empty device means that the port is not mapped, and speed 0 that no usable speed was given.
struct PortCase {
  const char* what;
  std::string file;
  int port;
  std::string device;
  bool ignoreCarrier;
  int32_t speed;
};

// A case shows as its name in test listings.
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.what; }

class PortsFile : public testing::TestWithParam<PortCase> {};

TEST_P(PortsFile, MapsThePort) {
  const PortCase& c = GetParam();
  const PortMapping m = findPort(c.file, c.port);
  EXPECT_EQ(m.device, c.device);
  EXPECT_EQ(m.ignoreCarrier, c.ignoreCarrier);
  EXPECT_EQ(m.speed, c.speed);
}

// Most rows search this one text, so each also checks that settings from other ports' lines do not
// leak into its own. It mixes CR LF and LF line ends, and both must parse. For COM5, "fast" is no
// number: the device still counts and the speed stays 0.
const char kFile[] =
    "# modems of the BBS\r\n"
    "COM1=/dev/ttyS0\n"
    "  com2 = /dev/ttyUSB0   Ignore-Carrier  \n"
    "COM3=/dev/ttyS2 speed=57600 ignore-carrier\n"
    "\n"
    "COM4 /dev/ttyS3\n"          // no "=": not a mapping
    "COM=/dev/ttyS9\n"           // no number
    "COM5=/dev/ttyS4 speed=fast colour=red\n"
    "COM1=/dev/ttyACM0\n";       // a later line for a port wins

INSTANTIATE_TEST_SUITE_P(
    Lines, PortsFile,
    testing::Values(PortCase{"later_line_wins", kFile, 1, "/dev/ttyACM0", false, 0},
                    PortCase{"case_and_blanks_do_not_matter", kFile, 2, "/dev/ttyUSB0", true, 0},
                    PortCase{"speed_and_carrier_words", kFile, 3, "/dev/ttyS2", true, 57600},
                    PortCase{"malformed_line_maps_nothing", kFile, 4, "", false, 0},
                    PortCase{"unknown_words_are_passed_over", kFile, 5, "/dev/ttyS4", false, 0},
                    PortCase{"unmapped_port_is_standard_io", kFile, 6, "", false, 0},
                    PortCase{"empty_file", "", 1, "", false, 0}),
    [](const testing::TestParamInfo<PortCase>& info) { return std::string(info.param.what); });

TEST(PortsFileSocket, SaysWhetherAHandedOverSocketCarriesTelnet) {
  using services::linuxmachine::findSocketTelnet;
  using services::linuxmachine::SocketTelnet;
  // A line counts only with the right key, an equals sign and a known word. In the last row the
  // comment, the unknown word and the missing sign each fail, which leaves unsaid.
  const struct {
    const char* file;
    SocketTelnet want;
  } cases[] = {
      {"", SocketTelnet::unsaid},
      {"COM1=/dev/ttyS0\n", SocketTelnet::unsaid},
      {"SOCKET=TELNET\n", SocketTelnet::telnet},
      {"  socket = raw  \r\n", SocketTelnet::raw},
      {"socket=raw\nCOM1=/dev/ttyS0\nSocket=Telnet\n", SocketTelnet::telnet},  // the last line counts
      {"# SOCKET=RAW\nSOCKET=binary\nSOCKET telnet\n", SocketTelnet::unsaid},
  };
  for (const auto& c : cases) EXPECT_EQ(findSocketTelnet(c.file), c.want) << c.file;
  // The word is no port mapping.
  EXPECT_EQ(findPort("SOCKET=RAW\n", 0).device, "");
}

TEST(PortsFileStdio, SaysWhetherStandardOutputPassesATelnetRelay) {
  using services::linuxmachine::findStdioRelay;
  using services::linuxmachine::StdioRelay;
  // There is no unsaid value here: without a valid line the answer is raw. An unknown word does
  // not reset an earlier valid one, so the row ending in "STDIO relay" stays telnet.
  const struct {
    const char* file;
    StdioRelay want;
  } cases[] = {
      {"", StdioRelay::raw},
      {"COM1=/dev/ttyS0\nSOCKET=TELNET\n", StdioRelay::raw},
      {"STDIO=TELNET-RELAY\n", StdioRelay::telnet},
      {"  stdio = Telnet-Relay  \r\n", StdioRelay::telnet},
      {"STDIO=TELNET-RELAY\nSTDIO=RAW\n", StdioRelay::raw},  // the last line counts
      {"STDIO=TELNET-RELAY\nSTDIO=telnet\nSTDIO relay\n", StdioRelay::telnet},  // unknown words pass
      {"# STDIO=TELNET-RELAY\nSTDIN=TELNET-RELAY\n", StdioRelay::raw},
  };
  for (const auto& c : cases) EXPECT_EQ(findStdioRelay(c.file), c.want) << c.file;
  // Neither a port mapping nor a word about sockets.
  EXPECT_EQ(findPort("STDIO=TELNET-RELAY\n", 0).device, "");
  EXPECT_EQ(services::linuxmachine::findSocketTelnet("STDIO=TELNET-RELAY\n"),
            services::linuxmachine::SocketTelnet::unsaid);
}

TEST(PortsFileCharset, GivesTheCallersCharacterSetOrLeavesItToTheTerminal) {
  using services::Charset;
  using services::linuxmachine::findCharset;
  // The word auto is a real setting and not an unknown word: as the last line it cancels the utf8
  // and cp437 before it.
  const struct {
    const char* file;
    Charset want;
  } cases[] = {
      {"", Charset::automatic},
      {"COM1=/dev/ttyS0\nSOCKET=RAW\n", Charset::automatic},
      {"CHARSET=UTF-8\n", Charset::utf8},
      {"  charset = utf8 \r\n", Charset::utf8},
      {"Charset=CP437\n", Charset::cp437},
      {"CHARSET=UTF-8\nCHARSET=cp437\nCHARSET=auto\n", Charset::automatic},  // the last line counts
      {"# CHARSET=UTF-8\nCHARSET=latin1\nCHARSET UTF-8\n", Charset::automatic},
  };
  for (const auto& c : cases) EXPECT_EQ(findCharset(c.file), c.want) << c.file;
  EXPECT_EQ(findPort("CHARSET=UTF-8\n", 0).device, "");
}

// A device as a BBS might leave it: cooked, 7E2 with hang-up on close.
termios cookedDevice() {
  // Nearly every flag here is the opposite of what a raw line needs, so a passing check shows that
  // makeSerial changed it. CREAD is the exception and has to stay on.
  termios t{};
  // IXON is on and IXOFF off, so flow mode 0 has to clear a flag and mode 1 has to add one.
  t.c_iflag = ICRNL | IXON | ISTRIP;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  t.c_cflag = CS7 | PARENB | CSTOPB | HUPCL | CREAD;
  // 2400 is not a speed that any test asks for, which tells a speed left alone from one that was
  // set.
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
  return t;
}

struct FlowCase {
  int flow;
  bool xonXoff;
  bool rtsCts;
};

TEST(SerialDevice, FlowControlModes) {
  // The expectations follow the two low bits: 1 is XON/XOFF, 2 is RTS/CTS. The values 7 and -1
  // have both bits set and so ask for both kinds.
  const FlowCase cases[] = {{0, false, false}, {1, true, false}, {2, false, true},
                            {3, true, true},   {7, true, true},  {-1, true, true}};
  for (const FlowCase& c : cases) {
    // Each mode starts from a fresh device, so flags set for the previous mode cannot carry over.
    termios t = cookedDevice();
    LineSettings s;
    s.flow = c.flow;
    makeSerial(t, s, 0);
    EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xonXoff) << c.flow;
    // With IXANY any received byte would restart output that an XOFF had stopped.
    EXPECT_EQ((t.c_iflag & IXANY) != 0, false) << c.flow;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts) << c.flow;
  }
}

TEST(SerialDevice, RawEightNoneOneAndLocalWithoutHangUp) {
  termios t = cookedDevice();
  makeSerial(t, LineSettings{}, 0);
  // ICANON would hold keys back until a line ends, ECHO would send them back to the caller, and
  // ISIG would turn Ctrl-C into a signal.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // OPOST together with ONLCR would send CR LF for each LF.
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  // ICRNL would turn the CR of an Enter into LF, and ISTRIP would clear the eighth bit, which
  // characters above 127 need.
  EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP), 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // HUPCL would drop the modem control lines at the last close and so hang up on the caller.
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | HUPCL), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u) << "carrier comes from the modem status";
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400)) << "speed 0 leaves the speed";
}

TEST(SerialDevice, DataFormatAndSpeedWhenAskedFor) {
  termios t = cookedDevice();
  // This asks for the format that cookedDevice already has, so seven bits, parity and two stop
  // bits must survive although the defaults would remove them.
  makeSerial(t, LineSettings{7, 2, 2, 0, 0}, 38400);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  // PARODD is in the mask so that its absence shows: PARENB alone means even parity.
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB));
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B38400));
  // The same termios is used again, so this also checks a change from even to odd parity on a
  // device already set up.
  makeSerial(t, LineSettings{8, 1, 1, 0, 0}, 0);
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB | PARODD));
}

TEST(SerialDevice, SpeedsRoundToTheNearestTheSystemHas) {
  EXPECT_EQ(nearestSpeed(115200), static_cast<speed_t>(B115200));
  EXPECT_EQ(nearestSpeed(300), static_cast<speed_t>(B300));
  // 14400 is 4800 away from both 9600 and 19200, and a tie goes to the higher speed. 28800 on the
  // next line is likewise 9600 from both 19200 and 38400.
  EXPECT_EQ(nearestSpeed(14400), static_cast<speed_t>(B19200));
  EXPECT_EQ(nearestSpeed(28800), static_cast<speed_t>(B38400));
  // The lowest result is B50 and not B0, which termios takes as an order to hang up.
  EXPECT_EQ(nearestSpeed(1), static_cast<speed_t>(B50));
  EXPECT_EQ(nearestSpeed(2'000'000'000), static_cast<speed_t>(B4000000));
}

}  // namespace

// The tests from here on stand outside the unnamed namespace, but its using declarations still
// reach them, findPort among them.
TEST(PortsFileAfterSave, NamesTheProgramToStartAfterASave) {
  using services::linuxmachine::findAfterSave;
  // An empty result means that no program is started. Blanks and the CR are trimmed only at the
  // ends of the path.
  const struct {
    const char* file;
    const char* want;
  } cases[] = {
      {"", ""},
      {"COM1=/dev/ttyS0\nSOCKET=RAW\n", ""},
      {"AFTER-SAVE=/srv/bbs/after-save\n", "/srv/bbs/after-save"},
      {"  after-save =  /srv/my scripts/tell.sh  \r\n", "/srv/my scripts/tell.sh"},  // blanks inside kept
      {"AFTER-SAVE=/a\nAFTER-SAVE=/b\n", "/b"},  // the last line counts
      {"AFTER-SAVE=/a\nAFTER-SAVE=\n", ""},      // and an empty one takes it away
      {"# AFTER-SAVE=/a\nAFTERSAVE=/b\nAFTER-SAVE /c\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(findAfterSave(c.file), c.want) << c.file;
  EXPECT_EQ(findPort("AFTER-SAVE=/srv/x\n", 0).device, "");
}

// The program's environment: the door's own, and the line's five variables,
// which replace any the door inherited under their names.
TEST(AfterSaveEnvironment, HoldsTheLineInUtf8AndReplacesInheritedVariablesOfItsNames) {
  // QUILL_LINES begins with the name QUILL_LINE but is a different variable. Names must be
  // compared up to the equals sign, or it would be dropped along with QUILL_NODE.
  std::string path = "PATH=/usr/bin:/bin", spoof = "QUILL_NODE=99", near = "QUILL_LINES=kept";
  // The list ends in a null pointer, as environ does, and points into the strings above, which
  // must outlive it.
  char* inherited[] = {path.data(), spoof.data(), near.data(), nullptr};
  // Byte 0x82 is e acute in code page 437. The escape and bell characters must become question
  // marks, while the shell's special characters pass unaltered.
  services::SavedLine line{"caf\x82 \x1b[2J $(x) `y` \"q\"", "Jo\x07 Bloggs", 12, ""};
  const std::vector<std::string> env = services::linuxmachine::afterSaveEnvironment(inherited, line);
  // The order counts too: inherited variables first, then the line's five. The empty last field
  // still yields "QUILL_NODE=", so the inherited 99 is replaced and not merely removed.
  EXPECT_EQ(env, (std::vector<std::string>{"PATH=/usr/bin:/bin", "QUILL_LINES=kept",
                                           "QUILL_LINE=caf\u00e9 ?[2J $(x) `y` \"q\"", "QUILL_AUTHOR=Jo? Bloggs",
                                           "QUILL_COLOR=12", "QUILL_COLOR_NAME=light red", "QUILL_NODE="}));
}
