// The text cells of an 80x25 screen as the PC keeps them, and the one scroll
// of a rectangle of them that the local screen and its emulator share.
#pragma once
#include <cstdint>

namespace base {

// Cell (row r, column c), both from 1, is at byte (r - 1) * 160 + (c - 1) * 2:
// the character, then its attribute.
constexpr int kCellRows = 25;
constexpr int kCellColumns = 80;
constexpr int kRowBytes = kCellColumns * 2;
constexpr int kCellBytes = kCellRows * kRowBytes;

enum class Scroll { Up, Down };

// Moves the rectangle's rows of cells up or down by lines, blanks in
// attribute where they leave; 0 lines, or more lines than the rectangle has,
// clears it. The rectangle is clipped to the screen.
void scrollCells(uint8_t* cells, Scroll direction, int lines, uint8_t attribute, int top, int left,
                 int bottom, int right);

}  // namespace base
