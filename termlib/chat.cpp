// The sysop's chat with the caller (Alt-C). It runs from inside the hot-key
// poll and returns to where it was.
#include "termlib/chat.h"

#include <string>

#include "services/services.h"
#include "termlib/callerinput.h"
#include "termlib/keys.h"
#include "termlib/library.h"
#include "termlib/output.h"
#include "termlib/status.h"

namespace termlib {

namespace {

constexpr size_t kChatWidth = 80;

enum class Source { Nobody, Sysop, Caller };

struct Chat {
  Source source = Source::Nobody;  // who typed the last shown key
  std::string line;                // what is on the current screen line, both sides
};

// Marks whose key follows, sending that side's colour code when it changes.
void markSource(Library& lib, Chat& chat, Source who) {
  if (chat.source == who) return;
  SENDTEXT(lib, who == Source::Sysop ? lib.setup.sysopChatColour : lib.setup.callerChatColour);
  chat.source = who;
}

// The line has reached 80 characters; the 80th has not been shown yet.
void wrapLine(Library& lib, Chat& chat, const std::string& key) {
  const size_t blank = chat.line.rfind(' ');
  if (blank == std::string::npos) {  // one long word: the line simply runs on
    chat.line.clear();
    SENDTEXT(lib, key);
    return;
  }
  // Take the unfinished word off this line and start the next with it.
  const int16_t shown = static_cast<int16_t>(kChatWidth - 1);
  const int16_t position = static_cast<int16_t>(blank + 1);
  BACKSPACES(lib, static_cast<int16_t>(shown - position));
  NEWLINES(lib, 1);
  chat.line.erase(0, blank + 1);
  SENDTEXT(lib, chat.line);
}

// One key of either side. Returns false when the chat ends.
bool chatKey(Library& lib, Chat& chat, const std::string& key) {
  switch (static_cast<unsigned char>(key[0])) {
    case 13:
      chat.line.clear();
      NEWLINES(lib, 1);
      return true;
    case 8:
    case 127:  // terminals send DEL for the Backspace key
      if (!chat.line.empty()) {
        chat.line.pop_back();
        BACKSPACES(lib, 1);
      }
      return true;
    case 27:  // only the sysop ends the chat
      return chat.source != Source::Sysop;
    default:
      chat.line += key;
      if (chat.line.size() >= kChatWidth)
        wrapLine(lib, chat, key);
      else
        SENDTEXT(lib, key);
      return true;
  }
}

void discardWaitingInput(Library& lib) {
  discardCallerKeys(lib);
  while (services::KBDREAD() != 0) {
  }
}

}  // namespace

void SYSOPCHAT(Library& lib) {
  PAUSECLOCK(lib);
  lib.chatRunning = true;
  Chat chat;

  SENDLINE(lib, lib.setup.chatEntered);
  LOCALTEXT(lib, lib.setup.chatHint);
  SENDLINE(lib, lib.setup.chatGreeting);
  discardWaitingInput(lib);

  for (;;) {
    HOTKEYPOLL(lib);
    // The sysop's key first; while Alt is held it is left to the hot-key poll.
    // The caller's byte is taken only in a pass without a sysop key, so it
    // waits in the buffer instead of being lost.
    std::string key;
    if (services::KBDNOALT() != 0) key = readLocalKey();
    if (!key.empty()) {
      markSource(lib, chat, Source::Sysop);
    } else if (callerKeyWaiting(lib)) {
      key = std::string(1, static_cast<char>(readCallerKey(lib)));
      markSource(lib, chat, Source::Caller);
    }
    if (key.empty()) {
      // Nobody typed: the status tick still shows the paused clock and ends a
      // call whose time is up; then the time slice goes back instead of spinning.
      STATUSUPDATE(lib, 0);
      if (lib.setup.releaseTimeSlices) services::MTRELEASE();
      continue;
    }
    if (key.size() == 2) continue;  // a local extended key
    if (!chatKey(lib, chat, key)) break;
  }

  SENDLINE(lib, lib.setup.chatEnded);
  lib.chatRunning = false;
  RESUMECLOCK(lib);
  RESETIDLE(lib);
}

}  // namespace termlib
