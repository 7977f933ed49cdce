// The caller's standard output behind a relay that speaks telnet to the
// caller but passes the door's bytes as they are (WWIV's STDIO mode): the
// real door with a picture full of bytes 255, its output read as a caller's
// telnet client reads it. With STDIO=TELNET-RELAY in quilbord.ports every 255
// arrives once and nothing after it is lost; without it the door's bytes are
// the same as ever, 255s undoubled.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/doorcall.h"
#include "support/doorsys.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

using testpty::CallerLine;
using testpty::Options;
using testpty::Process;
using testsupport::countOf;
using testsupport::kAddQuestion;
using testsupport::kWait;
using testsupport::writeFile;
using namespace std::string_literals;

// 255s where a telnet client would lose the most: before WILL and an option
// (FF FB 58, which WWIV's callers lost), before SB (a subnegotiation that
// would run on to an IAC SE), two in a row, before a colour code, at the end
// of a line and at the start of the next.
const std::string kPictureLine1 = "\x1b[0mA\xff\xfb\x58" "B\xff\xfa\x1f\x00\x50 wall\xff\xff" "C"s;
const std::string kPictureLine2 = "\xff\x1b[1;31mred\xff"s;
const std::string kPictureLine3 = "\xff" "end"s;

// What a caller's telnet client makes of the bytes it receives: IAC IAC is
// one 255; IAC with WILL, WONT, DO or DONT takes the option byte along; IAC
// SB runs to IAC SE; any other IAC command is two bytes.
std::string clientSees(const std::string& wire) {
  constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251;
  std::string seen;
  for (size_t i = 0; i < wire.size(); ++i) {
    if (static_cast<uint8_t>(wire[i]) != kIac) {
      seen += wire[i];
      continue;
    }
    if (++i == wire.size()) break;
    const uint8_t command = static_cast<uint8_t>(wire[i]);
    if (command == kIac) {
      seen += wire[i];
    } else if (command >= kWill) {
      ++i;
    } else if (command == kSb) {
      while (i + 1 < wire.size() && !(static_cast<uint8_t>(wire[i]) == kIac &&
                                      static_cast<uint8_t>(wire[i + 1]) == kSe))
        ++i;
      ++i;
    }
  }
  return seen;
}

class RelayDoor : public testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override {
    writeFile("qugrn.ans", kPictureLine1 + "\r\n" + kPictureLine2 + "\r\n" + kPictureLine3 + "\r\n");
    writeFile("DOOR.SYS", testsupport::doorSys("Ann Caller"));
  }

  // The caller's bytes from the door's start to the add question, with the
  // ports file given (none when empty); the caller then leaves.
  std::string wall(const std::string& portsFile, const Options& options) {
    std::filesystem::remove("quilbord.ports");
    if (!portsFile.empty()) writeFile("quilbord.ports", portsFile);
    Process p(options);
    EXPECT_TRUE(p.waitCallerText(kAddQuestion, kWait)) << portsFile << "\n" << p.sysopOutput();
    const std::string out = p.callerOutput();
    testsupport::declineAndLeave(p);
    return out.substr(0, out.find(kAddQuestion) + std::string(kAddQuestion).size());
  }
};

class TelnetRelay : public RelayDoor, public testing::WithParamInterface<CallerLine> {
 protected:
  std::string wall(const std::string& portsFile) {
    return RelayDoor::wall(portsFile, testsupport::bbsCall(GetParam()));
  }
};

TEST_P(TelnetRelay, EveryByte255ArrivesOnceWithTheSettingAndAsItIsWithout) {
  const std::string plain = wall("");
  // Without the setting: the picture's bytes as they are, every 255 once.
  for (const std::string& line : {kPictureLine1, kPictureLine2, kPictureLine3})
    EXPECT_NE(plain.find(line), std::string::npos) << testing::PrintToString(line);
  const int bytes255 = countOf(kPictureLine1 + kPictureLine2 + kPictureLine3, "\xff");
  EXPECT_EQ(countOf(plain, "\xff"), bytes255);
  EXPECT_EQ(plain.find("\xff\xff\xff"), std::string::npos);
  // Other lines of the ports file, or the default said out loud, change nothing.
  EXPECT_EQ(wall("STDIO=RAW\n"), plain);
  EXPECT_EQ(wall("# STDIO=TELNET-RELAY\nCOM2=/dev/null\nSOCKET=TELNET\nSTDIO=telnet\n"), plain);
  EXPECT_EQ(wall("STDIO=TELNET-RELAY\nstdio = raw\n"), plain) << "the last line counts";

  // With it, on the wire every 255 is doubled, and the caller's telnet gets
  // exactly the bytes a raw line would have carried.
  const std::string relayed = wall("  stdio = telnet-relay \r\n");
  EXPECT_EQ(countOf(relayed, "\xff"), 2 * bytes255);
  EXPECT_NE(relayed.find("A\xff\xff\xfb\x58" "B"), std::string::npos);
  EXPECT_EQ(clientSees(relayed), plain);
  EXPECT_NE(clientSees(plain), plain) << "the fixture does lose bytes when nothing is doubled";
}

INSTANTIATE_TEST_SUITE_P(Lines, TelnetRelay,
                         testing::Values(CallerLine::pipes, CallerLine::pty, CallerLine::socketpair),
                         [](const testing::TestParamInfo<CallerLine>& info) {
                           switch (info.param) {
                             case CallerLine::pipes: return "pipes";
                             case CallerLine::pty: return "pty";
                             default: return "socket";
                           }
                         });

// A DOOR32.SYS that names no line of its own leaves the caller on standard
// output, which the setting covers; a handed-over socket has its own rule:
// doubled once when the door speaks telnet on it, never when it carries
// plain bytes.
TEST_F(RelayDoor, TheSettingCoversStandardOutputAloneNeverAHandedOverSocket) {
  const std::string relay = "STDIO=TELNET-RELAY\n";
  const auto door32 = [](const std::string& software, int handle) {
    writeFile("door32.sys", "2\r\n" + std::to_string(handle) + "\r\n38400\r\n" + software +
                                "\r\n7\r\nAnn Caller\r\nann\r\n20\r\n30\r\n1\r\n2\r\n");
    Options o = testsupport::bbsCall(CallerLine::socketpair);
    o.args = {"door32.sys"};
    if (handle > 2) o.callerDescriptor = handle;
    return o;
  };
  const std::string doubled = "A\xff\xff\xfb\x58" "B", once = "A\xff\xfb\x58" "B";
  const struct {
    const char* what;
    std::string software;
    int handle;
    bool doubled;
  } cases[] = {
      {"no descriptor (ENiGMA's -1): standard output", "ENiGMA 0.0.14", -1, true},
      {"Mystic's 1: standard output", "Mystic 1.12", 1, true},
      {"Synchronet's socket carries plain bytes", "Synchronet 3.22a", 5, false},
      {"a telnet socket is doubled once", "MagickaBBS v0.12alpha", 5, true},
  };
  for (const auto& c : cases) {
    const std::string out = wall(relay, door32(c.software, c.handle));
    EXPECT_EQ(out.find(doubled) != std::string::npos, c.doubled) << c.what;
    EXPECT_EQ(out.find(once) != std::string::npos, !c.doubled) << c.what;
    EXPECT_EQ(countOf(out, "\xff"), countOf(kPictureLine1 + kPictureLine2 + kPictureLine3, "\xff") *
                                      (c.doubled ? 2 : 1))
        << c.what << ": never doubled twice";
  }
}

}  // namespace
