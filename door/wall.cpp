#include "door/wall.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "base/cp437.h"
#include "base/fatal.h"
#include "base/number.h"
#include "base/recordfile.h"
#include "config/config.h"
#include "door/callstate.h"
#include "door/log.h"
#include "door/mainflow.h"
#include "door/oneliners.h"
#include "door/product.h"
#include "services/services.h"
#include "termlib/codes.h"
#include "termlib/keys.h"
#include "termlib/lineinput.h"
#include "termlib/output.h"
#include "termlib/text.h"

namespace door {

namespace {

using termlib::BACKSPACES;
using termlib::CENTERTEXT;
using termlib::CURSORTO;
using termlib::SENDLINE;
using termlib::SENDTEXT;
using termlib::SETCOLOR;
using base::upperCased;
using base::visibleText;

constexpr char kCtrlZ = 26;
constexpr char kFullBlock = static_cast<char>(219);
// A picture line without a carriage return is sent in pieces of this size, so
// a file of any shape is shown without holding it whole.
constexpr std::size_t kPictureChunk = 4096;

// A setting or a stored colour read as a number, held to the 16-bit range.
int16_t readNumber(const std::string& text) {
  return static_cast<int16_t>(base::readNumber(text, base::clampedTo(16)));
}

// The separators would split a stored record in the wrong place.
std::string withoutSeparators(std::string text) {
  std::replace(text.begin(), text.end(), kAuthorSeparator, ' ');
  std::replace(text.begin(), text.end(), kColorSeparator, ' ');
  return text;
}

// A question with its preset answer shown after it, which the caller may
// toggle; returns the answer taken, "Y" or "N".
std::string askYesNo(termlib::Library& lib, const std::string& question, int16_t questionColour,
                     int16_t answerColour, const std::string& preset) {
  SETCOLOR(lib, questionColour, 0);
  SENDTEXT(lib, question + " ");
  SETCOLOR(lib, answerColour, 0);
  SENDTEXT(lib, preset == "Y" ? "Yes" : "No ");
  std::string answer = preset;
  YESNOTOGGLE(lib, answer);
  return answer;
}

void refusal(termlib::Library& lib, const config::Settings& set) {
  CURSORTO(lib, 22, 1);
  SETCOLOR(lib, 2, 0);
  SENDTEXT(lib, set.exit_message);
}

// Rows 5 to 16: each record's author above its line, oldest at the top.
void showLines(termlib::Library& lib, const Slots& slots) {
  for (int n = 1; n <= kOnelinerSlots; ++n) {
    const Oneliner& one = slots[n - 1];
    const int16_t authorRow = static_cast<int16_t>(3 + 2 * n);
    CURSORTO(lib, authorRow, 1);
    SETCOLOR(lib, 2, 0);
    // A record written by an older version may hold control bytes.
    if (!one.author.empty()) SENDTEXT(lib, CENTERTEXT(lib, visibleText(one.author) + " Said:"));
    CURSORTO(lib, static_cast<int16_t>(authorRow + 1), 1);
    SETCOLOR(lib, recordColor(one.color), 0);
    SENDTEXT(lib, CENTERTEXT(lib, visibleText(one.text)));
  }
}

void showColorChart(termlib::Library& lib) {
  static constexpr char kLabels[] = "123456789ABCDEF";
  CURSORTO(lib, 18, 1);
  SETCOLOR(lib, 3, 0);
  SENDTEXT(lib, "Color Chart: ");
  for (int16_t colour = 1; colour <= 15; ++colour) {
    SETCOLOR(lib, 3, 0);
    SENDTEXT(lib, std::string{' ', kLabels[colour - 1], '='});
    SETCOLOR(lib, colour, 0);
    SENDTEXT(lib, std::string(1, kFullBlock));
  }
}

std::string askColor(termlib::Library& lib) {
  CURSORTO(lib, 19, 1);
  SETCOLOR(lib, 5, 0);
  SENDTEXT(lib, "Choose a color (1-F): ");
  std::string typed;
  int16_t length = 1;
  termlib::INPUTLINE(lib, "", typed, 13, 0, length);
  return colorChoice(typed);
}

std::string askLine(termlib::Library& lib, const CallState& call, const config::Settings& set,
                    const std::string& colour) {
  SETCOLOR(lib, 5, 0);
  SENDLINE(lib, set.enter_message_line + " ");
  std::string typed;
  int16_t length = readNumber(set.line_length);
  // The field takes no more than a record can store for this caller, so what
  // the caller sees typed is what is saved.
  std::string longest(kRecordLimit, ' ');
  std::string author = withoutSeparators(call.USERNAME);
  fitRecord(longest, author, colour);
  const auto room = static_cast<int16_t>(longest.size());
  if (length > room) length = room;
  if (length < -room) length = static_cast<int16_t>(-room);
  termlib::INPUTLINE(lib, "", typed, readNumber(colour), 0, length);
  return typed;
}

void saveLine(termlib::Library& lib, const CallState& call, OnelinerState& oneliners,
              const config::Settings& set, std::string text, const std::string& colour) {
  SETCOLOR(lib, 7, 0);
  SENDTEXT(lib, set.saving_message);
  std::string author = withoutSeparators(call.USERNAME);
  text = withoutSeparators(std::move(text));
  fitRecord(text, author, colour);
  ADDONELINER(oneliners, text, author, colour);
  LOGLINE("Line Saved.");  // only once it is stored
  const std::string failure = services::announceSavedLine({text, author, readNumber(colour), call.node});
  if (!failure.empty()) LOGLINE("After-save command not started: " + failure);
  SENDTEXT(lib, " " + set.done_message + "     ");
  FINALSCREEN(lib, set);
}

}  // namespace

// Anything outside the sixteen text colours (a damaged or foreign record)
// shows in white rather than setting background or blink bits.
int16_t recordColor(const std::string& color) {
  const int16_t c = readNumber(color);
  return c >= 0 && c <= 15 ? c : 15;
}

void paintWall(termlib::Library& lib, int picture, const config::Settings& set, const Slots& slots) {
  CURSORTO(lib, 3, 1);
  sendPicture(lib, picture, set.ansi_file_name);
  CURSORTO(lib, 1, 1);
  SHOWBANNER(lib);
  CURSORTO(lib, 4, 1);
  SETCOLOR(lib, 12, 0);
  SENDTEXT(lib, CENTERTEXT(lib, set.opening_line));
  SETCOLOR(lib, 15, 0);
  showLines(lib, slots);
}

int openPicture(const std::string& name) {
  const int fd = base::openFile(name.c_str(), O_RDONLY);
  if (fd < 0) base::fileFailure(errno, name);
  return fd;
}

// Adds a run of picture bytes to the piece, sending each piece that fills.
void addToPiece(termlib::Library& lib, std::string& piece, const char* bytes, std::size_t n) {
  while (n > 0) {
    const std::size_t take = std::min(n, kPictureChunk - piece.size());
    piece.append(bytes, take);
    bytes += take;
    n -= take;
    if (piece.size() == kPictureChunk) {
      SENDTEXT(lib, piece);
      piece.clear();
    }
  }
}

// The picture in runs between its carriage returns, found with memchr: a
// picture of megabytes is read at the speed of the emulator, not of a loop
// over its bytes.
void sendPicture(termlib::Library& lib, int fd, const std::string& name) {
  base::OpenFile file{fd};
  std::string piece;
  bool afterReturn = false;  // a line feed right after a carriage return is skipped
  bool ended = false;
  char buffer[kPictureChunk];
  while (!ended) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      base::fileFailure(errno, name);
    }
    if (got == 0) break;
    const char* at = buffer;
    const char* stop = static_cast<const char*>(std::memchr(buffer, kCtrlZ, static_cast<std::size_t>(got)));
    ended = stop != nullptr;
    const char* end = ended ? stop : buffer + got;
    while (at < end) {
      if (afterReturn) {
        afterReturn = false;
        if (*at == '\n') {
          ++at;
          continue;
        }
      }
      const char* cr = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
      addToPiece(lib, piece, at, static_cast<std::size_t>((cr ? cr : end) - at));
      if (!cr) break;
      SENDTEXT(lib, piece);
      piece.clear();
      afterReturn = true;
      at = cr + 1;
    }
  }
  file.close(name.c_str());
  if (!piece.empty()) SENDTEXT(lib, piece);
}

void SHOWFILE(termlib::Library& lib, const std::string& name) { sendPicture(lib, openPicture(name), name); }

std::string bannerText() {
  return product.PRODUCTNAME + " v" + product.VERSIONTEXT + " (c) " + product.RELEASEYEAR + " " +
         product.MAKERNAME + " " + product.MAKERSUFFIX;
}

void SHOWBANNER(termlib::Library& lib) {
  SETCOLOR(lib, 5, 0);
  SENDLINE(lib, CENTERTEXT(lib, bannerText()));
  SENDLINE(lib, CENTERTEXT(lib, kMakerAddress));
}

void YESNOTOGGLE(termlib::Library& lib, std::string& answer) {
  auto show = [&](const std::string& value) {
    answer = value;
    BACKSPACES(lib, 3);
    SENDTEXT(lib, value == "Y" ? "Yes" : "No ");
  };
  for (;;) {
    // GETKEY does not wait: with no key the time slice goes back until one
    // comes or the status tick falls due.
    const std::string key = upperCased(termlib::GETKEY(lib));
    if (key.empty()) termlib::releaseUntilDue(lib);
    if (key == "\r") return;
    if (key == "Y") {
      show("Y");
    } else if (key == "N") {
      show("N");
    } else if (key == " " || key == "\t" || (!key.empty() && key[0] == '\0')) {
      show(answer == "Y" ? "N" : "Y");
    }
  }
}

std::string colorChoice(const std::string& typed) {
  const int16_t k = termlib::FIRSTCODE(upperCased(typed));
  if (k >= '1' && k <= '9') return std::string(1, static_cast<char>(k));
  if (k >= 'A' && k <= 'F') return std::to_string(10 + (k - 'A'));
  return "15";
}

void fitRecord(std::string& text, std::string& author, const std::string& colour) {
  const std::size_t fixed = 2 + colour.size();  // the two separators and the colour
  if (fixed >= kRecordLimit) {  // no room at all: only a broken colour gets here
    text.clear();
    author.clear();
    return;
  }
  const std::size_t room = kRecordLimit - fixed;  // for text and author together
  if (text.size() + author.size() <= room) return;
  if (author.size() + std::min(text.size(), kShortestLineRoom) > room) {
    const std::size_t lineRoom = std::min({text.size(), kShortestLineRoom, room});
    author.resize(room - lineRoom);
  }
  text.resize(std::min(text.size(), room - author.size()));
}

void WALLSESSION(termlib::Library& lib, CallState& call, OnelinerState& oneliners, config::Settings& set) {
  LOADONELINERS(oneliners);
  config::LOADCONFIG(set);
  // Opened first: a missing picture must not be logged as displayed.
  if (const base::FileError error = config::pictureNameError(set)) base::fatalError(error);
  const int picture = openPicture(set.ansi_file_name);
  LOGLINE("Debug: Displayed ANSi");
  paintWall(lib, picture, set, oneliners.slots);

  CURSORTO(lib, 18, 1);
  const std::string answer = askYesNo(lib, set.add_line_message, 3, 11, "N");
  BACKSPACES(lib, static_cast<int16_t>(set.add_line_message.size() + 4));

  if (answer != "Y") {
    LOGLINE("User entered no line.");
    refusal(lib, set);
  } else {
    showColorChart(lib);
    const std::string colour = askColor(lib);
    const std::string line = askLine(lib, call, set, colour);
    LOGLINE("User entered Line:");
    LOGLINE(line);
    if (line.empty()) {
      refusal(lib, set);
    } else {
      const std::string save = askYesNo(lib, set.save_that_message, 6, 14, "Y");
      SENDLINE(lib, "");
      if (save == "Y") {
        saveLine(lib, call, oneliners, set, line, colour);
      } else {
        LOGLINE("Line not saved.");
        refusal(lib, set);
      }
      call.REDOWALL = true;
    }
  }
  SENDLINE(lib, "");
}

}  // namespace door
