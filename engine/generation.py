"""Generation jobs: text to image, image edit, text to video and image to video."""
from __future__ import annotations

import random

from job_queue import EngineError, JobContext
from media import encode_video, ffmpeg_bytes, fit_within, input_args, num, probe
from png_writer import encode_png
from procedural import Scene

VIDEO_MODELS = ("wan-2.2", "ltx-2.5")
IMAGE_MODELS = ("flux3-klein", "z-image-turbo", "qwen-image", "ideogram-4")
# steps each model takes per quality, so progress reads like the real engine's
STEPS = {"flux3-klein": (4, 8, 16), "z-image-turbo": (6, 9, 9), "qwen-image": (4, 4, 20),
         "ideogram-4": (12, 24, 48), "wan-2.2": (12, 20, 30), "ltx-2.5": (8, 8, 8)}
QUALITIES = ("draft", "fast", "best")
GENERATION_TASKS = ("t2i", "edit", "t2v", "i2v")
# longest side of the painted layout; the rest of the detail comes from scaling and grain
LAYOUT_SIDE = {"draft": 64, "fast": 96, "best": 128}
MAX_SIDE = 4096


def _seed(params: dict) -> int:
    seed = params.get("seed")
    return seed if seed is not None else random.SystemRandom().randrange(2 ** 31)


def _steps(params: dict) -> int:
    return STEPS[params["model"]][QUALITIES.index(params["quality"])]


def _layout(ctx: JobContext, scene: Scene, params: dict, width: int, height: int,
            share: float) -> str:
    """Paint the scene's layout into a temp PNG, reporting `share` of the job's progress."""
    side = LAYOUT_SIDE[params["quality"]] + (32 if params.get("enhance") else 0)
    lw, lh = fit_within(width, height, side)
    pixels = scene.render(lw, lh, on_layer=lambda f: ctx.progress(f * share))
    path = ctx.temp_path("layout.png")
    with open(path, "wb") as out:
        out.write(encode_png(lw, lh, pixels))
    return path


def _png_text(params: dict, seed: int) -> dict:
    return {"Software": "Zorv Engine (bundled stand-in, procedural)", "Description": params["prompt"],
            "Model": params["model"], "Seed": str(seed)}


def _save_still(ctx: JobContext, name: str, args: list[str], width: int, height: int,
                text: dict) -> None:
    raw = ffmpeg_bytes(args + ["-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"])
    with open(ctx.output_path(name), "wb") as out:
        out.write(encode_png(width, height, raw, 3, text))


def _grain(seed_value: int, temporal: bool = False) -> str:
    return "noise=alls=4:allf=%s:all_seed=%d" % ("t+u" if temporal else "u", seed_value % 2 ** 31)


def _name(ctx: JobContext, params: dict, seed: int, ext: str) -> str:
    return "Zorv_%s_%s_%d_%s.%s" % (params["model"], params["task"], seed, ctx.job_id[:8], ext)


def text_to_image(ctx: JobContext, params: dict) -> None:
    seed = _seed(params)
    scene = Scene(params["prompt"], seed)
    ctx.set_steps(_steps(params))
    width, height = params["width"], params["height"]
    layout = _layout(ctx, scene, params, width, height, 0.8)
    chain = "scale=%d:%d:flags=bicubic,%s" % (width, height, _grain(scene.seed_value))
    if params.get("enhance"):
        chain += ",unsharp=5:5:0.9"
    _save_still(ctx, _name(ctx, params, seed, "png"), input_args(layout) + ["-vf", chain + ",format=rgb24"],
                width, height, _png_text(params, seed))


def _reference(ctx: JobContext, params: dict) -> tuple[str, int, int]:
    path = params["references"][0].save(ctx.temp_path("reference"))
    info = probe(path)
    if not info.has_video or info.width <= 0:
        raise EngineError("The reference is not a picture ffmpeg can read")
    return path, info.width, info.height


def edit_image(ctx: JobContext, params: dict) -> None:
    """Restyle the first reference toward the prompt's palette and layout, keeping its shapes."""
    seed = _seed(params)
    scene = Scene(params["prompt"], seed)
    ctx.set_steps(_steps(params))
    reference, ref_w, ref_h = _reference(ctx, params)
    width = params.get("width") or min(ref_w, MAX_SIDE)
    height = params.get("height") or min(ref_h, MAX_SIDE)
    layout = _layout(ctx, scene, params, width, height, 0.6)
    graph = ("[0]scale=%d:%d:flags=lanczos,format=rgb24[base];"
             "[1]scale=%d:%d:flags=bicubic,format=rgb24[look];"
             "[base][look]blend=all_mode=softlight:all_opacity=0.75,eq=saturation=1.15,%s,format=rgb24"
             % (width, height, width, height, _grain(scene.seed_value)))
    _save_still(ctx, _name(ctx, params, seed, "png"),
                input_args(reference) + input_args(layout) + ["-filter_complex", graph],
                width, height, _png_text(params, seed))


def _even(value: int) -> int:
    return value + (value % 2)


def _encode_clip(ctx: JobContext, params: dict, seed: int, inputs: list[str], graph: str) -> None:
    frames = params["frames"]
    encode_video(ctx, inputs, "%s,trim=end_frame=%d,format=yuv420p[v]" % (graph, frames),
                 ctx.output_path(_name(ctx, params, seed, "mp4")), frames / params["fps"], start=0.15)


def _motion(scene: Scene, width: int, height: int, frames: int) -> str:
    """A slow pan across an oversized frame, direction chosen by the scene."""
    direction = 1 if scene.seed_value % 2 else -1
    x = "(iw-ow)*(0.5+%d*0.5*(n/%d-0.5)*2)" % (direction, max(1, frames - 1))
    y = "(ih-oh)*(0.5+0.4*sin(n/%d*PI))" % max(1, frames - 1)
    return "crop=%d:%d:x='%s':y='%s',hue=h='%d*n/%d'" % (
        width, height, x, y, 25 * direction, max(1, frames - 1))


def text_to_video(ctx: JobContext, params: dict) -> None:
    seed = _seed(params)
    scene = Scene(params["prompt"], seed)
    ctx.set_steps(_steps(params))
    width, height = _even(params["width"]), _even(params["height"])
    big_w, big_h = _even(int(width * 1.25)), _even(int(height * 1.25))
    layout = _layout(ctx, scene, params, big_w, big_h, 0.15)
    graph = "[0]scale=%d:%d:flags=bicubic,%s,%s" % (
        big_w, big_h, _motion(scene, width, height, params["frames"]), _grain(scene.seed_value, True))
    _encode_clip(ctx, params, seed, ["-loop", "1", "-framerate", num(params["fps"])] + input_args(layout),
                 graph)


def image_to_video(ctx: JobContext, params: dict) -> None:
    """Animate the first reference with a pan, tinted toward the prompt's look."""
    seed = _seed(params)
    scene = Scene(params["prompt"], seed)
    ctx.set_steps(_steps(params))
    reference, ref_w, ref_h = _reference(ctx, params)
    if params.get("width") and params.get("height"):
        width, height = params["width"], params["height"]
    else:
        width, height = fit_within(ref_w, ref_h, 1280)
    width, height = _even(width), _even(height)
    big_w, big_h = _even(int(width * 1.2)), _even(int(height * 1.2))
    layout = _layout(ctx, scene, params, big_w, big_h, 0.15)
    loop = ["-loop", "1", "-framerate", num(params["fps"])]
    graph = ("[0]scale=%d:%d:force_original_aspect_ratio=increase:flags=lanczos,crop=%d:%d,format=rgb24[b];"
             "[1]scale=%d:%d:flags=bicubic,format=rgb24[t];"
             "[b][t]blend=all_mode=softlight:all_opacity=0.35,%s,%s"
             % (big_w, big_h, big_w, big_h, big_w, big_h,
                _motion(scene, width, height, params["frames"]), _grain(scene.seed_value, True)))
    _encode_clip(ctx, params, seed, loop + input_args(reference) + loop + input_args(layout), graph)
