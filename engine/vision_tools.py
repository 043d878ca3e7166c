"""Vision jobs by classical means: background cut-out and matte, luminance depth, Sobel normals."""
from __future__ import annotations

from collections import deque

from job_queue import EngineError, JobContext
from media import decode_pixels, encode_still, fit_within, input_args, probe
from png_writer import encode_png

# the subject mask is found at this size and scaled up smoothly
MASK_SIDE = 256


def picture_size(ctx: JobContext, source: str, steps: int) -> tuple[int, int]:
    ctx.set_steps(steps)
    info = probe(source)
    if not info.has_video or info.width <= 0:
        raise EngineError("Vision tools take a still image")
    ctx.advance()
    return info.width, info.height


def depth(ctx: JobContext, params: dict) -> None:
    """Brighter reads as nearer: a blurred luminance map."""
    source = params["source"]
    width, _ = picture_size(ctx, source, 2)
    sigma = max(1.0, width / 300.0)
    encode_still(input_args(source), "[0]format=gray,gblur=sigma=%.2f" % sigma,
                 ctx.output_path(ctx.result_name(source, "depth", "png")))


def normal(ctx: JobContext, params: dict) -> None:
    """A tangent-space normal map from luminance slopes (Sobel), blue from the slope size."""
    source = params["source"]
    width, _ = picture_size(ctx, source, 2)
    sigma = max(0.8, width / 500.0)
    graph = ("[0]format=gray,gblur=sigma=%.2f,split=3[a][b][c];"
             "[a]convolution=0m='1 0 -1 2 0 -2 1 0 -1':0rdiv=0.125:0bias=128[nx];"
             "[b]convolution=0m='-1 -2 -1 0 0 0 1 2 1':0rdiv=0.125:0bias=128[ny];"
             "[c]sobel,negate[nz];"
             # gbrp planes are green, blue, red
             "[ny][nz][nx]mergeplanes=0x001020:gbrp,format=rgb24" % sigma)
    encode_still(input_args(source), graph, ctx.output_path(ctx.result_name(source, "normal", "png")))


def subject_mask(source: str, width: int, height: int) -> tuple[int, int, bytes]:
    """Grey mask (255 = subject) at a reduced size: background is what joins the border
    and looks like the border's median colour."""
    mw, mh = fit_within(width, height, MASK_SIDE)
    px = decode_pixels(source, mw, mh)
    border = ([(0, x) for x in range(mw)] + [(mh - 1, x) for x in range(mw)]
              + [(y, 0) for y in range(mh)] + [(y, mw - 1) for y in range(mh)])
    border_idx = [y * mw + x for y, x in border]
    background = [sorted(px[i * 3 + c] for i in border_idx)[len(border_idx) // 2] for c in range(3)]

    def distance(i: int) -> int:
        at = i * 3
        return max(abs(px[at] - background[0]), abs(px[at + 1] - background[1]),
                   abs(px[at + 2] - background[2]))

    spread = sorted(distance(i) for i in border_idx)[len(border_idx) // 2]
    threshold = min(96, max(24, 2 * spread + 24))
    is_background = bytearray(mw * mh)
    todo = deque()
    for i in border_idx:
        if not is_background[i] and distance(i) <= threshold:
            is_background[i] = 1
            todo.append(i)
    while todo:
        i = todo.popleft()
        y, x = divmod(i, mw)
        for n in ((i - 1) if x > 0 else -1, (i + 1) if x < mw - 1 else -1,
                  (i - mw) if y > 0 else -1, (i + mw) if y < mh - 1 else -1):
            if n >= 0 and not is_background[n] and distance(n) <= threshold:
                is_background[n] = 1
                todo.append(n)
    mask = bytes(is_background).translate(bytes([255, 0] + [0] * 254))
    if 255 not in mask:
        raise EngineError("No subject stands out from the background")
    return mw, mh, mask


def _mask_file(ctx: JobContext, source: str, width: int, height: int) -> str:
    mw, mh, mask = subject_mask(source, width, height)
    ctx.advance()
    path = ctx.temp_path("mask.png")
    with open(path, "wb") as out:
        out.write(encode_png(mw, mh, mask, 1))
    return path


def _full_size_mask(width: int, height: int) -> str:
    return "[1]scale=%d:%d:flags=bicubic,format=gray,gblur=sigma=1" % (width, height)


def cutout(ctx: JobContext, params: dict) -> None:
    source = params["source"]
    width, height = picture_size(ctx, source, 3)
    mask = _mask_file(ctx, source, width, height)
    graph = "[0]format=rgba[s];%s[a];[s][a]alphamerge" % _full_size_mask(width, height)
    encode_still(input_args(source) + input_args(mask), graph,
                 ctx.output_path(ctx.result_name(source, "cutout", "png")))


def matte(ctx: JobContext, params: dict) -> None:
    source = params["source"]
    width, height = picture_size(ctx, source, 3)
    mask = _mask_file(ctx, source, width, height)
    encode_still(input_args(source) + input_args(mask), _full_size_mask(width, height),
                 ctx.output_path(ctx.result_name(source, "matte", "png")))
