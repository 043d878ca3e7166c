"""Post-processing jobs: Lanczos upscale and frame-blend interpolation."""
from __future__ import annotations

from job_queue import EngineError, JobContext
from media import encode_still, encode_video, input_args, is_still, num, probe

MAX_RESULT_SIDE = 16384
AUDIO_AAC = ["-map", "0:a?", "-c:a", "aac", "-b:a", "192k"]


def upscale(ctx: JobContext, params: dict) -> None:
    source, scale = params["source"], params["scale"]
    info = probe(source)
    if not info.has_video:
        raise EngineError("Upscale needs a picture or a video")
    width, height = round(info.width * scale), round(info.height * scale)
    if max(width, height) > MAX_RESULT_SIDE:
        raise EngineError("The upscaled size %dx%d is larger than %d pixels" % (width, height, MAX_RESULT_SIDE))
    tag = "upscale%sx" % num(scale)
    if is_still(source):
        ctx.set_steps(2)
        ctx.advance()
        encode_still(input_args(source), "[0]scale=%d:%d:flags=lanczos" % (width, height),
                     ctx.output_path(ctx.result_name(source, tag, "png")))
        return
    ctx.set_steps(10)
    encode_video(ctx, input_args(source),
                 "[0:v]scale=%d:%d:flags=lanczos,setsar=1[v]" % (width + width % 2, height + height % 2),
                 ctx.output_path(ctx.result_name(source, tag, "mp4")), info.duration, AUDIO_AAC)


def interpolate(ctx: JobContext, params: dict) -> None:
    """More frames per second by blending neighbours; the clip keeps its duration."""
    source, factor = params["source"], params["factor"]
    info = probe(source)
    if is_still(source) or not info.has_video:
        raise EngineError("Frame interpolation needs a video")
    ctx.set_steps(10)
    encode_video(ctx, input_args(source), "[0:v]framerate=fps=%s[v]" % num(info.fps * factor),
                 ctx.output_path(ctx.result_name(source, "smooth%sx" % num(factor), "mp4")),
                 info.duration, AUDIO_AAC)
