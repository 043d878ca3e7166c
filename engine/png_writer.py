"""PNG encoding with zlib only, so the engine needs no imaging library."""
from __future__ import annotations

import struct
import zlib

# colour type per channel count: grey, grey+alpha, RGB, RGBA
_COLOUR_TYPES = {1: 0, 2: 4, 3: 2, 4: 6}


def _chunk(kind: bytes, data: bytes) -> bytes:
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width: int, height: int, pixels: bytes, channels: int = 3,
               text: dict[str, str] | None = None) -> bytes:
    """Encode 8-bit interleaved pixels, rows top to bottom, with optional text entries."""
    if channels not in _COLOUR_TYPES:
        raise ValueError("channels must be 1 to 4")
    stride = width * channels
    if len(pixels) != stride * height:
        raise ValueError("pixel buffer does not match the size")
    view = memoryview(pixels)
    # every row gets filter type 0; joining slices keeps this out of a per-pixel loop
    raw = b"".join(b"\x00" + view[y * stride:(y + 1) * stride] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, _COLOUR_TYPES[channels], 0, 0, 0)
    parts = [b"\x89PNG\r\n\x1a\n", _chunk(b"IHDR", header)]
    for key, value in (text or {}).items():
        # iTXt: keyword, no compression, no language tag, then UTF-8 text (prompts need not be Latin-1)
        parts.append(_chunk(b"iTXt", key.encode("latin-1", "replace")[:79] + b"\x00\x00\x00\x00\x00"
                            + value.encode("utf-8")))
    parts.append(_chunk(b"IDAT", zlib.compress(raw, 6)))
    parts.append(_chunk(b"IEND", b""))
    return b"".join(parts)
