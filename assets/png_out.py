"""8-bit PNG encoding shared by the asset scripts (no third-party modules)."""

import struct
import zlib


def png_bytes(width, height, channels, rows):
    """An 8-bit RGB (channels 3) or RGBA (4) PNG of `height` rows of
    `width * channels` bytes each."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 6 if channels == 4 else 2
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def write_png(path, width, height, channels, rows):
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, channels, rows))
