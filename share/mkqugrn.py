#!/usr/bin/env python3
"""Writes qugrn.ans, the door's default picture: a green frame for the wall.

The door places the cursor at row 3, column 1 and sends the file without its
line ends, then draws the banner (rows 1-2), the greeting (row 4), the six
lines (rows 5-16) and its questions (rows 18-22) over it. So every row starts
with an absolute cursor position, the frame fills rows 3 to 17 only, and the
inside of the frame stays empty for the texts.

Run: python3 share/mkqugrn.py  (writes share/qugrn.ans next to this script)
"""
import datetime
import os
import struct

ESC = b"\x1b"
FIRST_ROW, LAST_ROW = 3, 17
WIDTH = 80

# CP437 bytes of the drawing characters.
H2, V2 = 0xCD, 0xBA                  # double lines
TL, TR, BL, BR = 0xC9, 0xBB, 0xC8, 0xBC
OPEN, CLOSE = 0xB5, 0xC6             # a double line ending in a single upright, left and right
SHADE1, SHADE2, SHADE3, BLOCK = 0xB0, 0xB1, 0xB2, 0xDB
HALF_LOW, HALF_HIGH = 0xDC, 0xDF
DOT = 0xFA


def sgr(*codes):
    return ESC + b"[" + b";".join(str(c).encode() for c in codes) + b"m"


def goto(row, column):
    return ESC + b"[" + str(row).encode() + b";" + str(column).encode() + b"H"


DARK = sgr(0, 32)          # green
BRIGHT = sgr(0, 1, 32)     # light green
TITLE = sgr(0, 1, 37, 42)  # white on green
LEAF = sgr(0, 30, 42)      # black on green
SOFT = sgr(0, 1, 30)       # dark grey


def fade_in():
    return DARK + bytes([SHADE1, SHADE2]) + BRIGHT + bytes([SHADE3, BLOCK])


def fade_out():
    return BRIGHT + bytes([BLOCK, SHADE3]) + DARK + bytes([SHADE2, SHADE1])


def centred_border(left, right, inset, inset_width, fill=H2):
    """A border row: corner, double line with an inset in the middle, corner."""
    inner = WIDTH - 2
    before = (inner - inset_width) // 2
    after = inner - inset_width - before
    return (DARK + bytes([left]) + bytes([fill]) * before + inset
            + DARK + bytes([fill]) * after + bytes([right]))


def top_row():
    title = b" Q U I L L B O A R D "
    inset = (DARK + bytes([OPEN]) + fade_in() + TITLE + title
             + fade_out() + DARK + bytes([CLOSE]))
    width = 1 + 4 + len(title) + 4 + 1
    return goto(FIRST_ROW, 1) + centred_border(TL, TR, inset, width)


def bottom_row():
    words = b" the wall "
    inset = (DARK + bytes([OPEN]) + SOFT + bytes([DOT]) + BRIGHT + words
             + SOFT + bytes([DOT]) + DARK + bytes([CLOSE]))
    width = 1 + 1 + len(words) + 1 + 1
    return goto(LAST_ROW, 1) + centred_border(BL, BR, inset, width)


def side_rows():
    """Rows between the borders: the two sides, with a vine of half blocks
    climbing the left one and falling down the right one."""
    rows = []
    for row in range(FIRST_ROW + 1, LAST_ROW):
        step = row - FIRST_ROW
        line = goto(row, 1) + DARK + bytes([V2])
        if step % 3 == 1:
            line += BRIGHT + bytes([HALF_HIGH if step % 2 else HALF_LOW])
        line += goto(row, WIDTH - 1)
        if step % 3 == 2:
            line += BRIGHT + bytes([HALF_LOW if step % 2 else HALF_HIGH])
        else:
            line += b" "
        rows.append(line + DARK + bytes([V2]))
    return rows


def picture():
    """One file line per screen row, each placed by its own cursor position,
    so the door's dropping of line ends changes nothing."""
    lines = [sgr(0) + top_row()] + side_rows() + [bottom_row() + sgr(0)]
    return b"\r\n".join(lines) + b"\r\n"


def sauce(file_size, lines):
    """The 128-byte SAUCE record: what the picture is, for art viewers."""
    def field(text, size):
        data = text.encode("cp437")[:size]
        return data + b" " * (size - len(data))

    record = b"SAUCE" + b"00"
    record += field("Quillboard wall frame", 35)
    record += field("Ferngate Development", 20)
    record += field("Ferngate", 20)
    record += b"20061101"
    record += struct.pack("<I", file_size)
    record += bytes([1, 1])                  # character data, ANSi
    record += struct.pack("<HHHH", WIDTH, lines, 0, 0)
    record += bytes([0])                     # no comment block
    record += bytes([0x02])                  # 8-pixel letter spacing
    record += b"IBM VGA".ljust(22, b"\0")
    assert len(record) == 128
    return record


def main():
    art = picture()
    data = art + b"\x1a" + sauce(len(art), LAST_ROW)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "qugrn.ans")
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
