"""Procedural pictures seeded from a prompt and a seed: a small landscape-like layout.

The layout is painted at a low resolution in Python (a few thousand pixels) and scaled up
by ffmpeg, so a full-size picture costs no per-pixel Python work.
"""
from __future__ import annotations

import colorsys
import hashlib
import math
import random
import re
from typing import Callable

# words that steer the palette: hue in degrees, saturation, lightness
_PALETTE_WORDS = {
    "night": (230, 0.55, 0.18), "space": (250, 0.5, 0.12), "storm": (215, 0.22, 0.32),
    "rain": (210, 0.25, 0.4), "fog": (200, 0.1, 0.65), "snow": (205, 0.25, 0.85),
    "winter": (205, 0.3, 0.75), "sunset": (22, 0.85, 0.55), "sunrise": (35, 0.8, 0.6),
    "dawn": (30, 0.6, 0.65), "autumn": (28, 0.75, 0.45), "desert": (40, 0.6, 0.62),
    "forest": (120, 0.5, 0.35), "jungle": (110, 0.65, 0.32), "ocean": (200, 0.7, 0.45),
    "sea": (195, 0.65, 0.48), "lake": (190, 0.5, 0.5), "fire": (10, 0.9, 0.48),
    "lava": (5, 0.9, 0.4), "neon": (300, 0.9, 0.5), "cyberpunk": (290, 0.85, 0.4),
    "gold": (45, 0.8, 0.55), "red": (0, 0.75, 0.5), "orange": (28, 0.85, 0.55),
    "yellow": (55, 0.85, 0.6), "green": (120, 0.6, 0.45), "blue": (220, 0.7, 0.5),
    "purple": (280, 0.6, 0.45), "pink": (330, 0.7, 0.7), "white": (0, 0.0, 0.9),
    "black": (0, 0.0, 0.1), "grey": (0, 0.0, 0.5), "gray": (0, 0.0, 0.5),
}


def _rgb(hue: float, sat: float, light: float) -> tuple[int, int, int]:
    r, g, b = colorsys.hls_to_rgb((hue % 360) / 360.0, max(0.0, min(1.0, light)),
                                  max(0.0, min(1.0, sat)))
    return int(r * 255), int(g * 255), int(b * 255)


def _blend(dst: bytearray, at: int, colour: tuple[int, int, int], alpha: float) -> None:
    for c in range(3):
        dst[at + c] = int(dst[at + c] + (colour[c] - dst[at + c]) * alpha)


class Scene:
    """Everything a picture depends on, drawn from the prompt and the seed."""

    def __init__(self, prompt: str, seed: int) -> None:
        digest = hashlib.sha256(("%s\x00%d" % (prompt, seed)).encode("utf-8")).digest()
        self.seed_value = int.from_bytes(digest[:4], "big")
        rng = random.Random(digest)
        words = re.findall(r"[a-z]+", prompt.lower())
        hints = [_PALETTE_WORDS[w] for w in words if w in _PALETTE_WORDS]
        if hints:
            # hues average on the circle so "red" and "purple" meet at magenta, not green
            x = sum(math.cos(math.radians(h)) for h, _, _ in hints)
            y = sum(math.sin(math.radians(h)) for h, _, _ in hints)
            hue = math.degrees(math.atan2(y, x)) + rng.uniform(-12, 12)
            sat = sum(s for _, s, _ in hints) / len(hints)
            light = sum(v for _, _, v in hints) / len(hints)
        else:
            hue, sat, light = rng.uniform(0, 360), rng.uniform(0.35, 0.8), rng.uniform(0.35, 0.65)
        self.sky_top = _rgb(hue + rng.uniform(-20, 20), sat, light * 0.55)
        self.sky_bottom = _rgb(hue + rng.uniform(15, 45), sat * 0.9, min(0.95, light + 0.25))
        self.sun = (rng.uniform(0.15, 0.85), rng.uniform(0.12, 0.45), rng.uniform(0.06, 0.14))
        self.sun_colour = _rgb(hue + 180 + rng.uniform(-40, 40), min(1.0, sat + 0.2), 0.8)
        self.hills = []
        for layer in range(rng.randint(2, 4)):
            waves = [(rng.uniform(1.0, 6.0), rng.uniform(0, 2 * math.pi), rng.uniform(0.02, 0.08))
                     for _ in range(3)]
            base = 0.5 + 0.12 * layer + rng.uniform(-0.05, 0.05)
            colour = _rgb(hue + 150 + rng.uniform(-50, 50), sat * 0.7,
                          max(0.06, light * (0.75 - 0.15 * layer)))
            self.hills.append((base, waves, colour))
        # each distinct word leaves a soft mark, so prompts that share a palette still differ
        self.marks = []
        for word in list(dict.fromkeys(words))[:10]:
            mark = random.Random(hashlib.sha256((word + "\x00%d" % seed).encode()).digest())
            self.marks.append((mark.uniform(0.05, 0.95), mark.uniform(0.05, 0.7),
                               mark.uniform(0.03, 0.12),
                               _rgb(mark.uniform(0, 360), mark.uniform(0.4, 0.9), mark.uniform(0.4, 0.8))))

    def layers(self) -> int:
        return 2 + len(self.marks) + len(self.hills)

    def render(self, width: int, height: int,
               on_layer: Callable[[float], None] | None = None) -> bytes:
        """Paint the layout as rgb24 pixels; on_layer gets the share done after each layer."""
        buf = bytearray(width * height * 3)
        total, done = self.layers(), 0

        def layer_done() -> None:
            nonlocal done
            done += 1
            if on_layer:
                on_layer(done / total)

        stride = width * 3
        for y in range(height):
            t = y / max(1, height - 1)
            colour = bytes(int(a + (b - a) * t) for a, b in zip(self.sky_top, self.sky_bottom))
            buf[y * stride:(y + 1) * stride] = colour * width
        layer_done()
        side = max(width, height)
        self._disc(buf, width, height, self.sun[0], self.sun[1], self.sun[2] * side * 2.5,
                   self.sun_colour, glow=True)
        layer_done()
        for mx, my, mr, colour in self.marks:
            self._disc(buf, width, height, mx, my, mr * side, colour, glow=False)
            layer_done()
        for base, waves, colour in self.hills:
            for x in range(width):
                u = x / max(1, width - 1)
                top = base + sum(a * math.sin(f * u * 2 * math.pi + p) for f, p, a in waves)
                first = max(0, int(top * height))
                for y in range(first, height):
                    shade = 1.0 - 0.35 * (y - first) / max(1, height - first)
                    at = y * stride + x * 3
                    buf[at:at + 3] = bytes(int(c * shade) for c in colour)
            layer_done()
        return bytes(buf)

    @staticmethod
    def _disc(buf: bytearray, width: int, height: int, fx: float, fy: float, radius: float,
              colour: tuple[int, int, int], glow: bool) -> None:
        cx, cy = fx * width, fy * height
        reach = radius * (1.0 if glow else 1.3)
        for y in range(max(0, int(cy - reach)), min(height, int(cy + reach) + 1)):
            for x in range(max(0, int(cx - reach)), min(width, int(cx + reach) + 1)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / radius
                if glow:
                    alpha = 1.0 if d < 0.4 else max(0.0, 1.0 - (d - 0.4) / 0.6) ** 2
                else:
                    alpha = max(0.0, 1.0 - d) * 0.55
                if alpha > 0:
                    _blend(buf, (y * width + x) * 3, colour, alpha)
