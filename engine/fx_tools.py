"""Effect jobs through ffmpeg: blur, grade, merge, trim and join.

Blur, grade and merge keep the kind of their source: a picture gives a PNG, a video an MP4.
"""
from __future__ import annotations

import os

from job_queue import EngineError, JobContext
from media import encode_still, encode_video, input_args, is_still, num, probe

AUDIO_AAC = ["-c:a", "aac", "-b:a", "192k"]


def _apply(ctx: JobContext, source: str, tag: str, inputs: list[str], graph: str) -> None:
    """Run a graph that ends in [v] over the source, as a still or as a clip with its sound."""
    info = probe(source)
    if not info.has_video:
        raise EngineError("This effect needs a picture or a video")
    if is_still(source):
        ctx.set_steps(2)
        ctx.advance()
        encode_still(inputs, graph.replace("[v]", ""), ctx.output_path(ctx.result_name(source, tag, "png")))
        return
    ctx.set_steps(10)
    encode_video(ctx, inputs, graph, ctx.output_path(ctx.result_name(source, tag, "mp4")), info.duration,
                 ["-map", "0:a?"] + AUDIO_AAC)


def blur(ctx: JobContext, params: dict) -> None:
    source = params["source"]
    sigma = max(0.1, params["amount"] / 2)  # the amount is a radius; about two sigmas
    _apply(ctx, source, "blur", input_args(source), "[0:v]gblur=sigma=%s[v]" % num(sigma))


def grade(ctx: JobContext, params: dict) -> None:
    source = params["source"]
    gain = 2.0 ** params["exposure"]
    lut = "clip(val*%s,0,255)" % num(gain)
    graph = "[0:v]format=rgb24,lutrgb=r='%s':g='%s':b='%s',eq=contrast=%s:saturation=%s[v]" % (
        lut, lut, lut, num(params["contrast"]), num(params["saturation"]))
    _apply(ctx, source, "grade", input_args(source), graph)


def merge(ctx: JobContext, params: dict) -> None:
    """The foreground (source2), scaled to the background and faded by `amount`, over the source;
    a transparent foreground such as a cut-out shows the background through."""
    source, foreground = params["source"], params["source2"]
    back = probe(source)
    if not back.has_video:
        raise EngineError("Merge needs a picture or a video as background")
    graph = ("[1:v]scale=%d:%d,format=rgba,colorchannelmixer=aa=%s[fg];"
             "[0:v][fg]overlay=format=auto:eof_action=repeat,format=rgb24[v]"
             % (back.width, back.height, num(params["amount"])))
    _apply(ctx, source, "merge", input_args(source) + input_args(foreground), graph)


def _clip_info(path: str):
    info = probe(path)
    if is_still(path) or not info.has_video:
        raise EngineError("%s is not a video" % os.path.basename(path))
    return info


def trim(ctx: JobContext, params: dict) -> None:
    source, start, end = params["source"], params["start"], params["end"]
    info = _clip_info(source)
    if start >= info.duration:
        raise EngineError("The start (%s s) is past the end of the clip (%.2f s)" % (num(start), info.duration))
    stop = min(end, info.duration) if end > 0 else info.duration
    ctx.set_steps(10)
    encode_video(ctx, ["-ss", num(start), "-t", num(stop - start)] + input_args(source), "[0:v]null[v]",
                 ctx.output_path(ctx.result_name(source, "trim", "mp4")), stop - start,
                 ["-map", "0:a?"] + AUDIO_AAC)


def join(ctx: JobContext, params: dict) -> None:
    """The second clip after the first, fitted into the first one's frame and rate."""
    first, second = params["source"], params["source2"]
    a, b = _clip_info(first), _clip_info(second)
    width, height = a.width + a.width % 2, a.height + a.height % 2
    fit = ("scale=%d:%d:force_original_aspect_ratio=decrease,pad=%d:%d:(ow-iw)/2:(oh-ih)/2,"
           "setsar=1,fps=%s,format=yuv420p" % (width, height, width, height, num(a.fps)))
    inputs = input_args(first) + input_args(second)
    graph = "[0:v]%s[v0];[1:v]%s[v1];" % (fit, fit)
    audio = None
    if a.has_audio or b.has_audio:
        # a clip without sound gets silence of its own length so the two tracks stay in step
        labels, next_input = [], 2
        for n, info in enumerate((a, b)):
            if info.has_audio:
                graph += "[%d:a]aresample=48000,aformat=channel_layouts=stereo[a%d];" % (n, n)
            else:
                inputs += ["-f", "lavfi", "-t", num(info.duration), "-i", "anullsrc=r=48000:cl=stereo"]
                graph += "[%d:a]anull[a%d];" % (next_input, n)
                next_input += 1
            labels.append("[v%d][a%d]" % (n, n))
        graph += "%sconcat=n=2:v=1:a=1[v][a]" % "".join(labels)
        audio = ["-map", "[a]"] + AUDIO_AAC
    else:
        graph += "[v0][v1]concat=n=2:v=1:a=0[v]"
    ctx.set_steps(10)
    encode_video(ctx, inputs, graph, ctx.output_path(ctx.result_name(first, "join", "mp4")),
                 a.duration + b.duration, audio)
