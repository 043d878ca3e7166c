"""Fill jobs: inpaint a masked area and extend a picture beyond its edges.

The hole is filled at a small size by push-pull interpolation of the known colours
around it, textured with the prompt's procedural layout, scaled up and merged into the
full-size picture through the (feathered) mask.
"""
from __future__ import annotations

import zlib

from job_queue import EngineError, JobContext
from media import decode_pixels, encode_still, fit_within, input_args, probe
from png_writer import encode_png
from procedural import Scene
from source_file import SourceFile

FILL_SIDE = 128


def _pull(level: tuple) -> tuple:
    """Halve a level: colours averaged by weight, weights summed and capped at 1."""
    w, h, rgb, weight = level
    nw, nh = (w + 1) // 2, (h + 1) // 2
    out_rgb, out_weight = [0.0] * (nw * nh * 3), [0.0] * (nw * nh)
    for y in range(h):
        for x in range(w):
            k = y * w + x
            wk = weight[k]
            if wk <= 0:
                continue
            p = (y // 2) * nw + x // 2
            out_weight[p] += wk
            for c in range(3):
                out_rgb[p * 3 + c] += rgb[k * 3 + c] * wk
    for p in range(nw * nh):
        if out_weight[p] > 0:
            for c in range(3):
                out_rgb[p * 3 + c] /= out_weight[p]
            out_weight[p] = min(1.0, out_weight[p])
    return nw, nh, out_rgb, out_weight


def _push(fine: tuple, coarse: tuple) -> None:
    """Fill what the fine level lacks from the coarse one, then smooth the filled part."""
    w, h, rgb, weight = fine
    cw, _, crgb, _ = coarse
    filled = []
    for y in range(h):
        for x in range(w):
            k = y * w + x
            wk = weight[k]
            if wk >= 1:
                continue
            p = (y // 2) * cw + x // 2
            for c in range(3):
                rgb[k * 3 + c] = rgb[k * 3 + c] * wk + crgb[p * 3 + c] * (1 - wk)
            filled.append((k, x, y, wk))
    for _ in range(2):
        for k, x, y, wk in filled:
            around = [n for n, ok in ((k - 1, x > 0), (k + 1, x < w - 1), (k - w, y > 0), (k + w, y < h - 1)) if ok]
            for c in range(3):
                mean = sum(rgb[n * 3 + c] for n in around) / len(around)
                rgb[k * 3 + c] = rgb[k * 3 + c] * wk + mean * (1 - wk)
    for k, _, _, _ in filled:
        weight[k] = 1.0


def push_pull(rgb: bytes, known: bytes, width: int, height: int) -> bytes:
    """Fill pixels whose `known` value (0-255) is below 255 from their surroundings."""
    weight = [k / 255.0 for k in known]
    colours = [float(v) for v in rgb]
    levels = [(width, height, colours, weight)]
    while levels[-1][0] > 1 or levels[-1][1] > 1:
        levels.append(_pull(levels[-1]))
    for n in range(len(levels) - 2, -1, -1):
        _push(levels[n], levels[n + 1])
    return bytes(max(0, min(255, int(v + 0.5))) for v in levels[0][2])


def _fill_seed(prompt: str, source: SourceFile) -> int:
    return zlib.crc32(("%s\x00%s" % (prompt, source.name)).encode("utf-8"))


def _fill(ctx: JobContext, params: dict, source_graph: str, mask_path: str, width: int, height: int,
          tag: str) -> None:
    """Shared tail of both fills; `source_graph` turns input 0 into the full-size picture."""
    source = params["source"]
    fw, fh = fit_within(width, height, FILL_SIDE)
    small = decode_pixels(source, fw, fh, pre_filter=source_graph)
    known = decode_pixels(mask_path, fw, fh, "gray").translate(bytes(range(255, -1, -1)))
    if min(known) > 247:
        raise EngineError("The mask marks nothing to change")
    ctx.advance()
    filled = push_pull(small, known, fw, fh)
    fill_path, layout_path = ctx.temp_path("fill.png"), ctx.temp_path("layout.png")
    scene = Scene(params["prompt"], _fill_seed(params["prompt"], source))
    with open(fill_path, "wb") as out:
        out.write(encode_png(fw, fh, filled))
    with open(layout_path, "wb") as out:
        out.write(encode_png(fw, fh, scene.render(fw, fh)))
    ctx.advance()
    feather = params["feather"]
    soften = ("split[m1][m2];[m2]gblur=sigma=%.2f[mb];[m1][mb]blend=all_mode=lighten," % (feather / 2)
              if feather > 0 else "")
    graph = ("[0]%s,format=gbrp[src];"
             "[1]scale=%d:%d:flags=bicubic,format=rgb24[f];"
             "[2]scale=%d:%d:flags=bicubic,format=rgb24[look];"
             "[f][look]blend=all_mode=softlight:all_opacity=0.35,noise=alls=3:allf=u,format=gbrp[fill];"
             "[3]scale=%d:%d,format=gray,%sformat=gbrp[mask];"
             "[src][fill][mask]maskedmerge,format=rgb24"
             % (source_graph, width, height, width, height, width, height, soften))
    encode_still(input_args(source) + input_args(fill_path) + input_args(layout_path)
                 + input_args(mask_path), graph, ctx.output_path(ctx.result_name(source, tag, "png")))


def _source_size(ctx: JobContext, source: str) -> tuple[int, int]:
    ctx.set_steps(4)
    info = probe(source)
    if not info.has_video or info.width <= 0:
        raise EngineError("Fill needs a still image")
    return info.width, info.height


def inpaint(ctx: JobContext, params: dict) -> None:
    width, height = _source_size(ctx, params["source"])
    mask_path = params["mask"].save(ctx.temp_path("mask"))
    _fill(ctx, params, "null", mask_path, width, height, "inpaint")


def outpaint(ctx: JobContext, params: dict) -> None:
    width, height = _source_size(ctx, params["source"])
    left, top, right, bottom = (int(round(v)) for v in params["pad"])
    new_w, new_h = width + left + right, height + top + bottom
    # the new area is white in the mask; the picture keeps its place at (left, top)
    row = b"\xff" * left + b"\x00" * width + b"\xff" * right
    mask = b"\xff" * (new_w * top) + row * height + b"\xff" * (new_w * bottom)
    mask_path = ctx.temp_path("mask.png")
    with open(mask_path, "wb") as out:
        out.write(encode_png(new_w, new_h, mask, 1))
    graph = ("pad=%d:%d:%d:%d:color=black,fillborders=left=%d:right=%d:top=%d:bottom=%d:mode=smear"
             % (new_w, new_h, left, top, left, right, top, bottom))
    _fill(ctx, params, graph, mask_path, new_w, new_h, "extend")
