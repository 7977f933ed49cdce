#include "services/telnet.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace services::telnet {

namespace {

// The classes of byte the states tell apart.
enum Class : uint8_t {
  kNulByte,
  kLfByte,
  kCrByte,
  kIacByte,
  kSeByte,
  kSbByte,
  kVerbByte,     // WILL, WONT, DO, DONT
  kCommandByte,  // the other commands after an IAC
  kOtherByte,
  kClasses
};

constexpr std::array<uint8_t, 256> kClassOf = [] {
  std::array<uint8_t, 256> c{};
  for (int b = 0; b < 256; ++b) c[b] = kOtherByte;
  c[0] = kNulByte;
  c['\n'] = kLfByte;
  c['\r'] = kCrByte;
  c[kIac] = kIacByte;
  c[kSe] = kSeByte;
  c[kSb] = kSbByte;
  for (int b = kWill; b <= kDont; ++b) c[b] = kVerbByte;
  for (int b = kSe + 1; b < kSb; ++b) c[b] = kCommandByte;  // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA
  return c;
}();

enum class Action : uint8_t {
  keep,       // the byte is the caller's data
  keepIac,    // IAC IAC: one byte 255
  drop,       // part of a command, or the LF or NUL of an Enter
  verb,       // remember WILL, WONT, DO or DONT for the option that follows
  negotiate,  // the option of a WILL, WONT, DO or DONT
  subByte,    // inside a subnegotiation
};

struct Step {
  Action action;
  State next;
};

using enum State;
using A = Action;

// One row per state, one column per class of byte:
//   NUL LF CR IAC SE SB WILL..DONT other-command other
constexpr Step kTable[6][kClasses] = {
    // data
    {{A::keep, data}, {A::keep, data}, {A::keep, cr}, {A::drop, command}, {A::keep, data},
     {A::keep, data}, {A::keep, data}, {A::keep, data}, {A::keep, data}},
    // cr: CR NUL and CR LF are one Enter
    {{A::drop, data}, {A::drop, data}, {A::keep, cr}, {A::drop, command}, {A::keep, data},
     {A::keep, data}, {A::keep, data}, {A::keep, data}, {A::keep, data}},
    // command: IAC IAC is data, SB opens a subnegotiation, a verb wants its
    // option, any other byte ends a two-byte command
    {{A::drop, data}, {A::drop, data}, {A::drop, data}, {A::keepIac, data}, {A::drop, data},
     {A::drop, sub}, {A::verb, option}, {A::drop, data}, {A::drop, data}},
    // option: whatever the byte, it is the option
    {{A::negotiate, data}, {A::negotiate, data}, {A::negotiate, data}, {A::negotiate, data},
     {A::negotiate, data}, {A::negotiate, data}, {A::negotiate, data}, {A::negotiate, data},
     {A::negotiate, data}},
    // sub
    {{A::subByte, sub}, {A::subByte, sub}, {A::subByte, sub}, {A::drop, subIac}, {A::subByte, sub},
     {A::subByte, sub}, {A::subByte, sub}, {A::subByte, sub}, {A::subByte, sub}},
    // subIac: IAC SE ends it, IAC IAC is a 255 inside it; any other command
    // ends it too and is taken as it would be outside
    {{A::drop, data}, {A::drop, data}, {A::drop, data}, {A::subByte, sub}, {A::drop, data},
     {A::drop, sub}, {A::verb, option}, {A::drop, data}, {A::drop, data}},
};

// Options a BBS agrees to before it hands the caller over: the door echoes
// and needs no go-ahead (the caller's DO ECHO, DO SUPPRESS-GO-AHEAD), binary
// both ways, and the caller's offers the BBS asked for (terminal type, window
// size, speed, environment). They are taken in silence: the BBS answered them.
using OptionSet = std::array<bool, 256>;
constexpr OptionSet optionSet(std::initializer_list<int> options) {
  OptionSet set{};
  for (int o : options) set[static_cast<size_t>(o)] = true;
  return set;
}
constexpr int kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24, kWindowSize = 31,
              kTerminalSpeed = 32, kNewEnvironment = 39;
constexpr OptionSet kAgreedDo = optionSet({kBinary, kEcho, kSuppressGoAhead});
constexpr OptionSet kAgreedWill =
    optionSet({kBinary, kSuppressGoAhead, kTerminalType, kWindowSize, kTerminalSpeed, kNewEnvironment});

void answer(std::string& replies, uint8_t verb, uint8_t option) {
  replies += static_cast<char>(kIac);
  replies += static_cast<char>(verb);
  replies += static_cast<char>(option);
}

// A DO or WILL not agreed is refused, once per option; a WONT or DONT asks
// for nothing the door does, so it is never answered (answering is how loops start).
void negotiate(Filter& f, uint8_t option) {
  if (f.verb == kDo && !kAgreedDo[option] && !f.refusedDo[option]) {
    f.refusedDo.set(option);
    answer(f.replies, kWont, option);
  } else if (f.verb == kWill && !kAgreedWill[option] && !f.refusedWill[option]) {
    f.refusedWill.set(option);
    answer(f.replies, kDont, option);
  }
}

}  // namespace

size_t receive(Filter& f, const uint8_t* in, size_t n, uint8_t* out) {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = in[i];
    const Step step = kTable[static_cast<size_t>(f.state)][kClassOf[b]];
    f.state = step.next;
    switch (step.action) {
      case A::keep: out[kept++] = b; break;
      case A::keepIac: out[kept++] = kIac; break;
      case A::drop: break;
      case A::verb: f.verb = b; break;
      case A::negotiate: negotiate(f, b); break;
      case A::subByte:
        if (++f.subLength > kSubnegotiationLimit) f.state = data;
        break;
    }
    if (f.state != sub && f.state != subIac) f.subLength = 0;
  }
  return kept;
}

void escape(const char* bytes, size_t n, std::string& out) {
  // A 255 is rare in text and art: copy the runs between them whole.
  const char* const end = bytes + n;
  for (const char* from = bytes; from < end;) {
    const char* iac = static_cast<const char*>(std::memchr(from, kIac, static_cast<size_t>(end - from)));
    if (iac == nullptr) {
      out.append(from, end);
      break;
    }
    out.append(from, iac + 1);
    out += static_cast<char>(kIac);
    from = iac + 1;
  }
}

}  // namespace services::telnet
