#!/usr/bin/env python3
"""Writes the program's own cursors (resources/cursors/<id>.png and <id>.hotspot) from the
pictures below: '#' black, '.' white, ' ' transparent; 'X' black and the hot spot."""
import os
import struct
import zlib

CURSORS = {
    # hand (links)
    219: [
        "     ##         ",
        "    #..#        ",
        "    #..#        ",
        "    #..#        ",
        "    #..#        ",
        "    #..###      ",
        "    #..#..###   ",
        "    #..#..#..## ",
        " ## #..#..#..#.#",
        "#..##........#.#",
        "#...#..........#",
        " #..#..........#",
        "  #............#",
        "  #...........# ",
        "   #..........# ",
        "   #.........#  ",
        "    #........#  ",
        "    #........#  ",
        "    ##########  ",
    ],
    # cross hair of the image view's line, brush and deskew tools
    292: [
        "       .#.       ",
        "       .#.       ",
        "       .#.       ",
        "       .#.       ",
        "       .#.       ",
        "       .#.       ",
        "........ ........",
        "#######   #######",
        "........X........",
        "#######   #######",
        "........ ........",
        "       .#.       ",
        "       .#.       ",
        "       .#.       ",
        "       .#.       ",
        "       .#.       ",
        "       .#.       ",
    ],
}
HOTSPOTS = {219: (5, 0), 292: (8, 8)}


def png(rows):
    width = max(32, max(len(r) for r in rows))
    height = max(32, len(rows))
    raw = b""
    for y in range(height):
        line = rows[y] if y < len(rows) else ""
        raw += b"\x00"
        for x in range(width):
            c = line[x] if x < len(line) else " "
            raw += {"#": b"\x00\x00\x00\xff", "X": b"\x00\x00\x00\xff", ".": b"\xff\xff\xff\xff"}.get(c, b"\x00\x00\x00\x00")

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "resources", "cursors")
    os.makedirs(root, exist_ok=True)
    for ident, rows in CURSORS.items():
        with open(os.path.join(root, f"{ident}.png"), "wb") as f:
            f.write(png(rows))
        x, y = HOTSPOTS[ident]
        with open(os.path.join(root, f"{ident}.hotspot"), "w") as f:
            f.write(f"{x} {y}\n")


if __name__ == "__main__":
    main()
