"""Draws a screen of cells as a PNG in a PSF console font, with the standard VGA palette.

render_cells.py FONT.psf.gz CELLS OUTPUT.png
"""
import gzip
import struct
import sys
import zlib

# The 16-colour text palette as a VGA card shows it, in DOS order.
PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]


def load_psf(path):
    """Returns (width, height, {codepoint: glyph rows as bit strings})."""
    data = gzip.open(path).read()
    if data[:2] == b"\x36\x04":  # PSF1
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, row_bytes, offset = 8, 1, 4
        glyphs = [data[offset + i * height: offset + (i + 1) * height] for i in range(count)]
        table, at = {}, offset + count * height
        index = 0
        while at + 1 < len(data) and index < count:
            (code,) = struct.unpack_from("<H", data, at)
            at += 2
            if code == 0xFFFF:
                index += 1
            elif code != 0xFFFE:
                table.setdefault(code, index)
    else:  # PSF2
        _, _, header, flags, count, size, height, width = struct.unpack_from("<IIIIIIII", data)
        row_bytes = (width + 7) // 8
        glyphs = [data[header + i * size: header + (i + 1) * size] for i in range(count)]
        table, at, index = {}, header + count * size, 0
        text = data[at:]
        for entry in text.split(b"\xff")[:count]:
            for sequence in entry.split(b"\xfe")[:1]:
                for char in sequence.decode("utf-8", "ignore"):
                    table.setdefault(ord(char), index)
            index += 1
    def bits(glyph):
        return [int.from_bytes(glyph[r * row_bytes:(r + 1) * row_bytes], "big") for r in range(height)]
    return width, height, {code: bits(glyphs[i]) for code, i in table.items()}, row_bytes


# Code page glyphs the console font lacks, drawn here as the VGA font draws them (8x16 rows,
# the leftmost pixel the high bit): the pointers of 16 and 17, the drive marker among them.
DRAWN = {
    0x25BA: [0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0, 0, 0, 0],
    0x25C4: [0x00, 0x02, 0x06, 0x0E, 0x1E, 0x3E, 0xFE, 0x3E, 0x1E, 0x0E, 0x06, 0x02, 0, 0, 0, 0],
}


def drawn_glyph(rows, width, height, row_bytes):
    """An 8x16 drawing fitted to the font's cell: rows picked to the height, bits to the left."""
    shift = row_bytes * 8 - 8
    return [rows[y * len(rows) // height] << shift for y in range(height)]


def main():
    font, cells, output = sys.argv[1:4]
    width, height, glyphs, row_bytes = load_psf(font)
    fallback = glyphs.get(ord("?"))
    drawn = {code: drawn_glyph(rows, width, height, row_bytes) for code, rows in DRAWN.items()}
    rows = [line.split() for line in open(cells)]
    columns = len(rows[0]) // 3
    picture = []
    for row in rows:
        cells_of_row = [(int(row[i], 16), int(row[i + 1]), int(row[i + 2])) for i in range(0, len(row), 3)]
        for y in range(height):
            line = bytearray(b"\x00")  # PNG filter byte
            for code, fg, bg in cells_of_row:
                bits = glyphs.get(code) or drawn.get(code) or (fallback if code != 32 else None)
                pattern = bits[y] if bits else 0
                ink = PALETTE[fg if fg >= 0 else 7]
                paper = PALETTE[bg if bg >= 0 else 0]
                for x in range(width):
                    on = pattern >> (row_bytes * 8 - 1 - x) & 1
                    line += bytes(ink if on else paper)
            picture.append(bytes(line))
    png_width, png_height = columns * width, len(rows) * height

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(output, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", png_width, png_height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(b"".join(picture), 9)))
        out.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
