// Telnet on a socket the BBS handed over with the caller's raw telnet
// connection (and, for the output alone, behind a relay that speaks telnet
// to the caller but passes a 255 as it is). The BBS has negotiated already; the door only has to keep the
// stream clean: commands and subnegotiations are taken out of what the caller
// sends, IAC IAC is one byte 255, CR NUL and CR LF are one CR (Enter), and
// every byte 255 the door sends is doubled. An option the BBS would not have
// agreed to is refused once, so no negotiation can loop.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

namespace services::telnet {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;

// A subnegotiation longer than this is nothing the door takes part in (window
// size and terminal type are a few bytes): past it the bytes count as data
// again, so a lost IAC SE cannot swallow the caller's typing for good.
constexpr size_t kSubnegotiationLimit = 1024;

enum class State : uint8_t {
  data,     // the caller's bytes
  cr,       // after a CR: a NUL or LF here belongs to it
  command,  // after IAC
  option,   // after IAC WILL, WONT, DO or DONT: the option byte
  sub,      // inside IAC SB ... IAC SE
  subIac,   // an IAC inside a subnegotiation
};

struct Filter {
  State state = State::data;
  uint8_t verb = 0;               // WILL, WONT, DO or DONT awaiting its option
  size_t subLength = 0;           // bytes of the current subnegotiation
  std::bitset<256> refusedDo;     // WONT already sent for the option
  std::bitset<256> refusedWill;   // DONT already sent for the option
  // Answers to send to the caller. At most one per option and direction, so
  // never more than 2 * 256 * 3 bytes however long the call.
  std::string replies;
};

// Takes the telnet out of n received bytes: the caller's data goes to out
// (which may be in itself: it never gets ahead of the input), and refusals
// are added to filter.replies. Returns the number of data bytes.
size_t receive(Filter& filter, const uint8_t* in, size_t n, uint8_t* out);

// Appends the bytes to send for n bytes of the door's output: each 255 doubled.
void escape(const char* bytes, size_t n, std::string& out);

}  // namespace services::telnet
