// The oneliner wall: the picture, the banner, the six stored lines and the
// dialogue in which the caller adds one.
#pragma once
#include <cstddef>
#include <string>

#include "base/recordfile.h"
#include "config/config.h"
#include "door/callstate.h"
#include "door/oneliners.h"

namespace termlib {
struct Library;
}

namespace door {

// The web address the banner shows under the product line.
constexpr char kMakerAddress[] = "www.ferngate.example";

// A saved record (text, byte 18, author, byte 20, colour) must fit one slot.
constexpr std::size_t kRecordLimit = base::kRecordTextMax;
// The author is cut only when keeping it whole would leave the line fewer
// characters than this.
constexpr std::size_t kShortestLineRoom = 20;

// One pass: loads the lines (into oneliners, the call's wall, which waits for
// another node's lock as it says) and the settings (into set, which the final
// screen reads after the last pass), paints the wall and runs the add-a-line
// dialogue. Sets call.REDOWALL when the caller answered the save question,
// either way.
void WALLSESSION(termlib::Library& lib, CallState& call, OnelinerState& oneliners, config::Settings& set);

// The wall screen above the dialogue, rows 1 to 16, as every pass sends it:
// the picture from its opened file (closed here), the banner, the opening
// line, and each record's author above its line, oldest at the top.
void paintWall(termlib::Library& lib, int picture, const config::Settings& set, const Slots& slots);

// The colour a stored record is shown in: its number, white (15) for anything
// that is not one of the sixteen text colours.
int16_t recordColor(const std::string& color);

// Sends a text file line by line without its line ends, up to its end or the
// first Ctrl-Z. A missing file ends the program with "File not found".
void SHOWFILE(termlib::Library& lib, const std::string& name);

// SHOWFILE in two steps, so the wall opens its picture before it logs it as
// shown: the descriptor of the opened file (or the fatal report), then the
// sending, which closes it.
int openPicture(const std::string& name);
void sendPicture(termlib::Library& lib, int fd, const std::string& name);

// The two banner lines: product, version, year and maker; the maker's address.
void SHOWBANNER(termlib::Library& lib);

// The product line of the banner: "Quillboard v1.0 (c) 2006 Ferngate Development".
std::string bannerText();

// Waits for Enter, Y, N or a toggle key (blank, tab, extended key) and keeps
// the shown "Yes"/"No " in step with answer ("Y" or "N").
void YESNOTOGGLE(termlib::Library& lib, std::string& answer);

// The colour text for the caller's choice: "1".."9" for the digits, "10".."15"
// for A..F (either case), "15" for anything else or nothing.
std::string colorChoice(const std::string& typed);

// Text and author as they will be stored so that the whole record fits
// kRecordLimit bytes: the line is shortened first; the author only when it
// alone would leave the line fewer than kShortestLineRoom characters.
void fitRecord(std::string& text, std::string& author, const std::string& colour);

}  // namespace door
