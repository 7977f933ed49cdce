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
std::string askYesNo(const std::string& question, int16_t questionColour, int16_t answerColour,
                     const std::string& preset) {
  SETCOLOR(questionColour, 0);
  SENDTEXT(question + " ");
  SETCOLOR(answerColour, 0);
  SENDTEXT(preset == "Y" ? "Yes" : "No ");
  std::string answer = preset;
  YESNOTOGGLE(answer);
  return answer;
}

void refusal(const config::Settings& set) {
  CURSORTO(22, 1);
  SETCOLOR(2, 0);
  SENDTEXT(set.exit_message);
}

// Rows 5 to 16: each record's author above its line, oldest at the top.
void showLines(const Slots& slots) {
  for (int n = 1; n <= kOnelinerSlots; ++n) {
    const Oneliner& one = slots[n - 1];
    const int16_t authorRow = static_cast<int16_t>(3 + 2 * n);
    CURSORTO(authorRow, 1);
    SETCOLOR(2, 0);
    // A record written by an older version may hold control bytes.
    if (!one.author.empty()) SENDTEXT(CENTERTEXT(visibleText(one.author) + " Said:"));
    CURSORTO(static_cast<int16_t>(authorRow + 1), 1);
    SETCOLOR(recordColor(one.color), 0);
    SENDTEXT(CENTERTEXT(visibleText(one.text)));
  }
}

void showColorChart() {
  static constexpr char kLabels[] = "123456789ABCDEF";
  CURSORTO(18, 1);
  SETCOLOR(3, 0);
  SENDTEXT("Color Chart: ");
  for (int16_t colour = 1; colour <= 15; ++colour) {
    SETCOLOR(3, 0);
    SENDTEXT(std::string{' ', kLabels[colour - 1], '='});
    SETCOLOR(colour, 0);
    SENDTEXT(std::string(1, kFullBlock));
  }
}

std::string askColor() {
  CURSORTO(19, 1);
  SETCOLOR(5, 0);
  SENDTEXT("Choose a color (1-F): ");
  std::string typed;
  int16_t length = 1;
  termlib::INPUTLINE("", typed, 13, 0, length);
  return colorChoice(typed);
}

std::string askLine(const config::Settings& set, const std::string& colour) {
  SETCOLOR(5, 0);
  SENDLINE(set.enter_message_line + " ");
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
  termlib::INPUTLINE("", typed, readNumber(colour), 0, length);
  return typed;
}

void saveLine(const config::Settings& set, std::string text, const std::string& colour) {
  SETCOLOR(7, 0);
  SENDTEXT(set.saving_message);
  std::string author = withoutSeparators(call.USERNAME);
  text = withoutSeparators(std::move(text));
  fitRecord(text, author, colour);
  ADDONELINER(text, author, colour);
  LOGLINE("Line Saved.");  // only once it is stored
  const std::string failure = services::announceSavedLine({text, author, readNumber(colour), call.node});
  if (!failure.empty()) LOGLINE("After-save command not started: " + failure);
  SENDTEXT(" " + set.done_message + "     ");
  FINALSCREEN(set);
}

}  // namespace

// Anything outside the sixteen text colours (a damaged or foreign record)
// shows in white rather than setting background or blink bits.
int16_t recordColor(const std::string& color) {
  const int16_t c = readNumber(color);
  return c >= 0 && c <= 15 ? c : 15;
}

void paintWall(int picture, const config::Settings& set, const Slots& slots) {
  CURSORTO(3, 1);
  sendPicture(picture, set.ansi_file_name);
  CURSORTO(1, 1);
  SHOWBANNER();
  CURSORTO(4, 1);
  SETCOLOR(12, 0);
  SENDTEXT(CENTERTEXT(set.opening_line));
  SETCOLOR(15, 0);
  showLines(slots);
}

int openPicture(const std::string& name) {
  const int fd = base::openFile(name.c_str(), O_RDONLY);
  if (fd < 0) base::fileFailure(errno, name);
  return fd;
}

// Adds a run of picture bytes to the piece, sending each piece that fills.
void addToPiece(std::string& piece, const char* bytes, std::size_t n) {
  while (n > 0) {
    const std::size_t take = std::min(n, kPictureChunk - piece.size());
    piece.append(bytes, take);
    bytes += take;
    n -= take;
    if (piece.size() == kPictureChunk) {
      SENDTEXT(piece);
      piece.clear();
    }
  }
}

// The picture in runs between its carriage returns, found with memchr: a
// picture of megabytes is read at the speed of the emulator, not of a loop
// over its bytes.
void sendPicture(int fd, const std::string& name) {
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
      addToPiece(piece, at, static_cast<std::size_t>((cr ? cr : end) - at));
      if (!cr) break;
      SENDTEXT(piece);
      piece.clear();
      afterReturn = true;
      at = cr + 1;
    }
  }
  file.close(name.c_str());
  if (!piece.empty()) SENDTEXT(piece);
}

void SHOWFILE(const std::string& name) { sendPicture(openPicture(name), name); }

std::string bannerText() {
  return product.PRODUCTNAME + " v" + product.VERSIONTEXT + " (c) " + product.RELEASEYEAR + " " +
         product.MAKERNAME + " " + product.MAKERSUFFIX;
}

void SHOWBANNER() {
  SETCOLOR(5, 0);
  SENDLINE(CENTERTEXT(bannerText()));
  SENDLINE(CENTERTEXT(kMakerAddress));
}

void YESNOTOGGLE(std::string& answer) {
  auto show = [&](const std::string& value) {
    answer = value;
    BACKSPACES(3);
    SENDTEXT(value == "Y" ? "Yes" : "No ");
  };
  for (;;) {
    // GETKEY does not wait; the services block briefly when nothing is there.
    const std::string key = upperCased(termlib::GETKEY());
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

void WALLSESSION(config::Settings& set) {
  LOADONELINERS();
  config::LOADCONFIG(set);
  // Opened first: a missing picture must not be logged as displayed.
  if (const base::FileError error = config::pictureNameError(set)) base::fatalError(error);
  const int picture = openPicture(set.ansi_file_name);
  LOGLINE("Debug: Displayed ANSi");
  paintWall(picture, set, oneliners.slots);

  CURSORTO(18, 1);
  const std::string answer = askYesNo(set.add_line_message, 3, 11, "N");
  BACKSPACES(static_cast<int16_t>(set.add_line_message.size() + 4));

  if (answer != "Y") {
    LOGLINE("User entered no line.");
    refusal(set);
  } else {
    showColorChart();
    const std::string colour = askColor();
    const std::string line = askLine(set, colour);
    LOGLINE("User entered Line:");
    LOGLINE(line);
    if (line.empty()) {
      refusal(set);
    } else {
      const std::string save = askYesNo(set.save_that_message, 6, 14, "Y");
      SENDLINE("");
      if (save == "Y") {
        saveLine(set, line, colour);
      } else {
        LOGLINE("Line not saved.");
        refusal(set);
      }
      call.REDOWALL = true;
    }
  }
  SENDLINE("");
}

}  // namespace door
