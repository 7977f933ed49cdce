// Code page 437, the character set of every stored and sent text, and its
// mapping to Unicode for the sysop's UTF-8 terminal (used by both programs).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// The glyph of every byte, 1-31 and 127 included (0 shows as U+0000: a blank).
char32_t cp437ToUnicode(uint8_t byte);
// The byte for a Unicode character; -1 when code page 437 has no such glyph.
// Characters below 128 map to themselves.
int unicodeToCp437(char32_t ch);

void appendUtf8(std::string& out, char32_t ch);

// A byte's glyph in UTF-8, as a terminal that speaks UTF-8 shows the PC's
// cell: made from the table above when the program is built; byte 0 (no
// glyph) is a blank.
std::string_view utf8Glyph(uint8_t byte);

// The text with its control bytes (0 to 31, and 127) shown as '?': a name
// from a drop file, a stored record or a file name that is logged or sent to
// a terminal can then neither start a line nor steer the terminal.
std::string visibleText(std::string text);

// visibleText in UTF-8, each byte its glyph: for a UTF-8 terminal, a page or
// a script.
std::string visibleUtf8(const std::string& text);

}  // namespace base
