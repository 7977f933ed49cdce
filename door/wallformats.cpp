/*
 * Builds strings from the stored records or from the cells of a drawn wall screen; it prints
 * nothing and opens no file. The record formats turn code page 437 text into UTF-8 with
 * base::visibleUtf8 and settle the colour with recordColor, where they show one. The screen
 * formats walk the cells row by row and convert each character byte to its glyph. Escaping comes
 * after that conversion for JSON, in jsonString, and together with it for HTML, in appendEscaped.
 */
#include "door/wallformats.h"

#include <cstdio>

#include "base/cp437.h"
#include "base/pccolours.h"
#include "door/product.h"
#include "door/wall.h"

namespace door {

namespace {

constexpr int kRowBytes = services::kColumns * 2;

// Characters, not bytes, so UTF-8 columns line up.
std::string padded(const std::string& utf8, size_t width) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter
  // takes one column.
  size_t shown = 0;
  for (unsigned char b : utf8) shown += (b & 0xC0) != 0x80;
  // Text that fills or exceeds the width still gets one blank, so columns never touch: at width
  // 15, 5 characters get 10 blanks and 15 get 1.
  return utf8 + std::string(shown < width ? width - shown : 1, ' ');
}

// A JSON string. Besides what JSON requires, <, > and & are escaped too, so
// the object can stand inside a page's script or markup as it is.
std::string jsonString(const std::string& utf8) {
  std::string out = "\"";
  // Unsigned, so the bytes of a multi-byte character (0x80 and up) pass through whole; as negative
  // values they would fall under the test for control bytes.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Bytes 0, 32 and 255 all show as nothing. Only background bits 4 to 6 are tested, since the text
// colour and blink of a blank cannot be seen on black.
bool blankOnBlack(const uint8_t* cell) {
  const uint8_t c = cell[0];
  return (c == 0 || c == ' ' || c == 255) && (cell[1] & 0x70) == 0;
}

// r counts from 0, so the screen's row 1 is r = 0 and r = 15 starts at byte 2400.
const uint8_t* rowOf(const WallScreen& screen, int r) { return screen.cells.data() + r * kRowBytes; }

// A code page 437 byte as its glyph in HTML (the zero byte a blank, as on the
// PC's screen).
void appendEscaped(std::string& out, uint8_t byte) {
  // Quotes are escaped as well, because screenHtml also puts this output inside an attribute
  // value.
  switch (byte) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += base::utf8Glyph(byte);
  }
}

// The look of the screen: the palette as classes, cells of one font size
// side by side, and the blink of attribute bit 7.
std::string styleSheet() {
  // The rules are scoped under .quillboard, so a fragment leaves the rest of the page it is put
  // into alone. The class names must match those htmlRows writes.
  std::string css =
      ".quillboard{display:inline-block;background:#000000;padding:8px}"
      ".quillboard pre{margin:0;font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,"
      "\"Courier New\",monospace;font-size:16px;line-height:1.15;color:#AAAAAA;background:#000000}"
      "@keyframes quillboard-blink{50%{color:transparent}}"
      ".quillboard .qb-blink{animation:quillboard-blink 1s step-start infinite}";
  for (int c = 0; c < 16; ++c)
    css += ".quillboard .qb-f" + std::to_string(c) + "{color:" + base::colourRgb(c) + "}";
  // Eight backgrounds against sixteen text colours: bits 4 to 6 give the background, and bit 7 is
  // the blink.
  for (int c = 0; c < 8; ++c)
    css += ".quillboard .qb-b" + std::to_string(c) + "{background:" + base::colourRgb(c) + "}";
  return css;
}

std::string htmlRows(const WallScreen& screen) {
  std::string out = "<pre>";
  for (int r = 0; r < kWallRows; ++r) {
    const uint8_t* row = rowOf(screen, r);
    // One span covers a run of cells with the same attribute. The inner loop advances c, by at
    // least one cell since the first matches itself. Attribute 0x9E gives qb-f14, qb-b1 and
    // qb-blink.
    for (int c = 0; c < services::kColumns;) {
      const uint8_t attribute = row[c * 2 + 1];
      out += "<span class=\"qb-f" + std::to_string(attribute & 15) + " qb-b" +
             std::to_string(attribute >> 4 & 7) + (attribute & 0x80 ? " qb-blink" : "") + "\">";
      for (; c < services::kColumns && row[c * 2 + 1] == attribute; ++c) appendEscaped(out, row[c * 2]);
      out += "</span>";
    }
    out += '\n';
  }
  return out + "</pre>";
}

}  // namespace

// An empty record still yields its line feed, so the number of output lines stays equal to the
// number of slots.
std::string wallText(const Slots& slots) {
  std::string out;
  for (const Oneliner& one : slots) {
    if (!one.author.empty()) out += base::visibleUtf8(one.author) + ": ";
    out += base::visibleUtf8(one.text) + "\n";
  }
  return out;
}

std::string wallList(const Slots& slots) {
  std::string out = "Slot  " + padded("Author", 24) + padded("Color", 15) + "Line\n";
  for (int n = 1; n <= kOnelinerSlots; ++n) {
    const Oneliner& one = slots[n - 1];
    const int colour = recordColor(one.color);
    // Three blanks, one digit and two blanks match the six characters of "Slot  " in the heading;
    // a two-digit slot would shift the row.
    out += "   " + std::to_string(n) + "  " + padded(one.author.empty() ? "-" : base::visibleUtf8(one.author), 24) +
           padded(std::to_string(colour) + " " + base::colourName(colour), 15) + base::visibleUtf8(one.text) + "\n";
  }
  return out;
}

std::string wallJson(const Slots& slots, const config::Settings& set) {
  std::string out = "{\n";
  out += "  \"picture\": " + jsonString(base::visibleUtf8(set.ansi_file_name)) + ",\n";
  out += "  \"opening_line\": " + jsonString(base::visibleUtf8(set.opening_line)) + ",\n";
  out += "  \"lines\": [\n";
  for (int n = 1; n <= kOnelinerSlots; ++n) {
    const Oneliner& one = slots[n - 1];
    const int colour = recordColor(one.color);
    // The colour has been through recordColor, so it is a number from 0 to 15 even for a damaged
    // record. JSON allows no comma after the last element, hence the test on n.
    out += "    {\"slot\": " + std::to_string(n) + ", \"author\": " + jsonString(base::visibleUtf8(one.author)) +
           ", \"text\": " + jsonString(base::visibleUtf8(one.text)) + ", \"color\": " + std::to_string(colour) +
           ", \"color_name\": " + jsonString(base::colourName(colour)) + "}" + (n < kOnelinerSlots ? "," : "") +
           "\n";
  }
  return out + "  ]\n}\n";
}

std::string screenUtf8(const WallScreen& screen) {
  std::string out;
  for (int r = 0; r < kWallRows; ++r) {
    const uint8_t* row = rowOf(screen, r);
    int end = services::kColumns;
    while (end > 0 && blankOnBlack(row + (end - 1) * 2)) --end;
    // An int, because each value of a byte is a possible attribute and -1 is none of them. It
    // starts afresh on each row since the reset at the row's end undoes the colours.
    int shown = -1;  // no attribute set yet on this row
    for (int c = 0; c < end; ++c) {
      const uint8_t attribute = row[c * 2 + 1];
      if (attribute != shown) {
        out += base::attributeCodes(attribute);
        shown = attribute;
      }
      out += base::utf8Glyph(row[c * 2]);
    }
    // The reset comes before the line feed, so a background colour cannot spill into the next row
    // when the terminal scrolls.
    out += "\x1b[0m\n";
  }
  return out;
}

std::string screenHtml(const WallScreen& screen, const std::string& title, HtmlForm form) {
  // The style sheet travels inside the div, so the fragment shows the same as the whole page does.
  const std::string wall =
      "<div class=\"quillboard\"><style>" + styleSheet() + "</style>" + htmlRows(screen) + "</div>\n";
  if (form == HtmlForm::fragment) return wall;
  // The policy has to admit inline styles, as both style elements stand in the page itself.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // No script may run, whatever a line holds.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<meta name=\"generator\" content=\"";
  for (unsigned char b : product.PRODUCTNAME + " " + product.VERSIONTEXT) appendEscaped(page, b);
  page += "\">\n<title>";
  // visibleText and not visibleUtf8: appendEscaped takes code page 437 bytes, and would turn each
  // byte of a UTF-8 character into a glyph of its own.
  for (unsigned char b : base::visibleText(title)) appendEscaped(page, b);
  page += "</title>\n<style>body{margin:0;padding:16px;background:#000000}</style>\n</head>\n<body>\n";
  return page + wall + "</body>\n</html>\n";
}

}  // namespace door
