// The wall written out for the world outside a call: the six records as
// text, as JSON or as a list with slot numbers, and the wall screen's cells
// as UTF-8 with colour codes or as HTML.
#pragma once
#include <cstdint>
#include <string>

#include "config/config.h"
#include "door/oneliners.h"
#include "door/wallscreen.h"

namespace door {

// One line per record, oldest first: "author: text", or the text alone when
// the record has no author. UTF-8, control bytes as '?', no colour codes.
std::string wallText(const Slots& slots);

// The slots numbered for the sysop, with author and colour, as a table.
std::string wallList(const Slots& slots);

// One JSON object: the picture's file name, the opening line and the six
// records oldest first, each with slot, author, text, color and color_name.
std::string wallJson(const Slots& slots, const config::Settings& set);

// The screen's rows in UTF-8 with a colour code wherever the attribute
// changes, each row ended with a colour reset and a line feed; blank cells on
// black at the end of a row are left out.
std::string screenUtf8(const WallScreen& screen);

// The screen as HTML: a whole page with no scripts (title from the opening
// line), or only the part to put into a page of one's own.
enum class HtmlForm { document, fragment };
std::string screenHtml(const WallScreen& screen, const std::string& title, HtmlForm form);

}  // namespace door
