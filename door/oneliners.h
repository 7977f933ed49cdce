// quilbord.qwb: the six most recent oneliners, slot 1 the oldest and slot 6
// the newest, shared by every node that runs the door in this directory.
#pragma once
#include <array>
#include <string>

#include "base/fatal.h"
#include "base/recordfile.h"

namespace door {

constexpr int kOnelinerSlots = 6;
constexpr char kOnelinerFile[] = "quilbord.qwb";
// Written into all six slots when the file is new or its slot 1 is empty.
constexpr char kPlaceholderRecord[] = "New Install - Welcome To Quillboard!\x12\x14" "15";
constexpr char kAuthorSeparator = 18;
constexpr char kColorSeparator = 20;

// One slot as read: the whole record text and the three fields parsed from it.
struct Oneliner {
  std::string raw;
  std::string text;
  std::string author;
  std::string color;
};

// The wall as a call holds it: slots 1..6 at indexes 0..5, as the last
// LOADONELINERS (or ADDONELINER) left them.
struct OnelinerState {
  std::array<Oneliner, kOnelinerSlots> slots;
  // How LOADONELINERS and ADDONELINER wait for a lock another node holds: a
  // call's own wait once its library runs; nullptr, the plain one.
  base::LockWait* lockWait = nullptr;
};

// Slot n, 1 to 6 (std::out_of_range otherwise).
const std::string& RAW(const OnelinerState& oneliners, int n);
const std::string& TEXT(const OnelinerState& oneliners, int n);
const std::string& AUTHOR(const OnelinerState& oneliners, int n);
const std::string& COLOR(const OnelinerState& oneliners, int n);

// Fills the six slots from the file, creating it with placeholders when slot 1
// is empty. Logs "Debug: Opened Quillboard Data File" before each open.
void LOADONELINERS(OnelinerState& oneliners);

// Shifts slots 2..6 into 1..5 and stores text, byte 18, author, byte 20, colour
// in slot 6. Slots 2..6 are read afresh under an exclusive lock, so saves of
// other nodes since our LOADONELINERS are kept. The state is left as written.
void ADDONELINER(OnelinerState& oneliners, const std::string& text, const std::string& author,
                 const std::string& colour);

// Splits a record text into TEXT, AUTHOR and COLOR at the last byte 20 and the
// last byte 18 before it. A record without byte 18 has an empty AUTHOR; one
// without byte 20 keeps the rest in TEXT/AUTHOR and shows in white ("15").
Oneliner parseOneliner(const std::string& raw);

using Slots = std::array<Oneliner, kOnelinerSlots>;

// The six records of the file's image as a call shows them: a slot 1 found
// empty (a new or reset file) gives the six placeholders the next call
// writes. A slot whose length is damaged is the error, and slots is left as
// it was.
base::FileError parseWall(const std::string& image, Slots& slots);

// The wall as it stands, for the sysop's commands: read under the shared lock
// without creating the file, logging or ending the program. A missing file is
// a new install.
struct Wall {
  Slots slots;
  base::FileError error;  // set: nothing could be read, slots are empty
};
Wall readWall();

// Takes slot n (1 to 6) off the wall: the older records move down a slot and
// slot 1 gets the placeholder (an empty slot 1 would make the next call reset
// the wall). Under the exclusive lock of a save and with one write; the
// bytes of every other slot, and every record's tail, stay as they were. With
// `expected`, slot n must still hold that record text: a save of another node
// since it was shown would have moved it, and then nothing changes.
struct Removal {
  base::FileError error;  // set: nothing changed
  bool moved = false;     // slot n no longer held `expected`: nothing changed
  Oneliner removed;       // what slot n held
};
Removal removeOneliner(int n, const std::string* expected = nullptr);

}  // namespace door
