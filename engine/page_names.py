"""A name is bytes, and the studio's page holds text: the one form names take in requests and answers.

In that form each byte that is not UTF-8 is U+FDD0 and two upper-case hex digits (U+FDD0 in a name
is itself written so), as the program hands names to the page. Here a name is the str the os
functions take, each such byte held as its surrogate escape.
"""
from __future__ import annotations

import os

MARK = "\ufdd0"
_HEX = "0123456789ABCDEFabcdef"


def name_from_page(text: str) -> str:
    """The name a page's text stands for: each mark with two hex digits is that byte; all else is as given."""
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i] == MARK and i + 2 < len(text) and text[i + 1] in _HEX and text[i + 2] in _HEX:
            out.append(int(text[i + 1:i + 3], 16))
            i += 3
            continue
        out += text[i].encode("utf-8", "surrogatepass")
        i += 1
    return os.fsdecode(bytes(out))


def _escaped(name: str, byte_form: str, marks_too: bool) -> str:
    out = []
    for char in os.fsencode(name).decode("utf-8", "surrogateescape"):
        if 0xDC80 <= ord(char) <= 0xDCFF or (marks_too and char == MARK):
            out.extend(byte_form % byte for byte in os.fsencode(char))
        else:
            out.append(char)
    return "".join(out)


def name_for_page(name: str) -> str:
    """The page's text for a name."""
    return _escaped(name, MARK + "%02X", True)


def shown_name(name: str) -> str:
    """A name as a sentence shows it: each byte that is not UTF-8 as \\xFE."""
    return _escaped(name, "\\x%02X", False)
