/*
 * Works in place on the caller's cells: the rectangle is clipped, the rows that stay are shifted,
 * and the rows they vacate are filled with blanks.
 */
#include "base/textcells.h"

#include <cstddef>
#include <cstring>

namespace base {

void scrollCells(uint8_t* cells, Scroll direction, int lines, uint8_t attribute, int top, int left,
                 int bottom, int right) {
  if (top < 1) top = 1;
  if (left < 1) left = 1;
  if (bottom > kCellRows) bottom = kCellRows;
  if (right > kCellColumns) right = kCellColumns;
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // With lines equal to height no row is kept, so the moves below do nothing and the fill clears
  // the whole rectangle.
  if (lines <= 0 || lines > height) lines = height;
  const bool up = direction == Scroll::Up;
  const size_t width = static_cast<size_t>(right - left + 1) * 2;
  auto at = [cells](int r, int c) { return cells + (r - 1) * kRowBytes + (c - 1) * 2; };
  if (width == kRowBytes) {
    // Whole rows lie end to end in the cells: one move shifts them all.
    const size_t kept = static_cast<size_t>(height - lines) * width;
    if (kept > 0) {
      if (up) std::memmove(at(top, 1), at(top + lines, 1), kept);
      else std::memmove(at(top + lines, 1), at(top, 1), kept);
    }
  } else if (up) {
    // Top row first, so each row is read before it is overwritten: rows 1 to 5 up by 2 copy 3, 4,
    // 5 to 1, 2, 3.
    for (int r = top; r + lines <= bottom; ++r) std::memmove(at(r, left), at(r + lines, left), width);
  } else {
    // Bottom row first, for the same reason.
    for (int r = bottom; r - lines >= top; --r) std::memmove(at(r, left), at(r - lines, left), width);
  }
  const int firstBlank = up ? bottom - lines + 1 : top;
  for (int r = firstBlank; r < firstBlank + lines; ++r) {
    uint8_t* cell = at(r, left);
    for (int c = left; c <= right; ++c, cell += 2) {
      cell[0] = ' ';
      cell[1] = attribute;
    }
  }
}

}  // namespace base
