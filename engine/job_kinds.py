"""The job kinds this engine runs: for each (model, task), its fields and its runner."""
from __future__ import annotations

from typing import Callable

import audio_tools
import fill_tools
import fx_tools
import generation
import post_tools
import shape_glb
import vision_tools
from source_file import close_sources
from generation import IMAGE_MODELS, QUALITIES, VIDEO_MODELS
from validation import (REQUIRED, Check, check_fields, choice, flag, image_data_url, image_data_urls,
                        integer, number, numbers, output_file, refusal, text)

MAX_SIDE = generation.MAX_SIDE
SEED = integer(-2 ** 63, 2 ** 63 - 1)
SIDE = integer(16, MAX_SIDE)
PROMPT = (text(), REQUIRED)


class Kind:
    def __init__(self, runner: Callable, fields: dict[str, tuple[Check, object]],
                 extra_check: Callable[[dict], list[dict]] | None = None) -> None:
        self.runner = runner
        self.fields = fields
        self.extra_check = extra_check


def _needs_reference(params: dict) -> list[dict]:
    return [] if params["references"] else [refusal("references", "must hold at least one image")]


def _needs_text(params: dict) -> list[dict]:
    return [] if params["prompt"].strip() else [refusal("prompt", "must hold the script to speak")]


def _needs_padding(params: dict) -> list[dict]:
    return [] if any(v >= 1 for v in params["pad"]) else [refusal("pad", "must add pixels on at least one side")]


def _trim_range(params: dict) -> list[dict]:
    end = params["end"]
    return [] if end == 0 or end > params["start"] else [refusal("end", "must be 0 (to the end) or after start")]


def _generation_fields(video: bool, edit: bool) -> dict:
    fields = {"prompt": PROMPT, "seed": (SEED, None), "quality": (choice(*QUALITIES), "best"),
              "enhance": (flag, False), "references": (image_data_urls, [])}
    if video:
        fields.update(frames=(integer(1, 1000), 49), fps=(number(1, 120), 24.0))
    default_w, default_h = (None, None) if edit else ((768, 512) if video else (1024, 1024))
    fields.update(width=(SIDE, default_w), height=(SIDE, default_h))
    return fields


def build_kinds(output_dir: str) -> dict[tuple[str, str], Kind]:
    source = (output_file(output_dir), REQUIRED)
    kinds: dict[tuple[str, str], Kind] = {}
    for model in IMAGE_MODELS:
        kinds[(model, "t2i")] = Kind(generation.text_to_image, _generation_fields(False, False))
        kinds[(model, "edit")] = Kind(generation.edit_image, _generation_fields(False, True), _needs_reference)
    for model in VIDEO_MODELS:
        kinds[(model, "t2v")] = Kind(generation.text_to_video, _generation_fields(True, False))
        kinds[(model, "i2v")] = Kind(generation.image_to_video, _generation_fields(True, True), _needs_reference)
    fill = {"prompt": PROMPT, "source": source, "feather": (number(0, 512), 12.0)}
    kinds[("flux3-klein", "inpaint")] = Kind(fill_tools.inpaint, dict(fill, mask=(image_data_url, REQUIRED)))
    kinds[("flux3-klein", "outpaint")] = Kind(fill_tools.outpaint, dict(fill, pad=(numbers(4, 0, MAX_SIDE), REQUIRED)),
                                             _needs_padding)
    kinds[("post", "upscale")] = Kind(post_tools.upscale, {"source": source, "scale": (number(1, 8), 2.0)})
    kinds[("post", "interpolate")] = Kind(post_tools.interpolate, {"source": source, "factor": (number(1, 16), 2.0)})
    for task, runner in (("cutout", vision_tools.cutout), ("matte", vision_tools.matte),
                         ("depth", vision_tools.depth), ("normal", vision_tools.normal),
                         ("shape", shape_glb.shape)):
        kinds[("vision", task)] = Kind(runner, {"source": source})
    kinds[("audio", "speak")] = Kind(audio_tools.speak, {
        "prompt": PROMPT, "voice": (text(64), "af_heart"), "speed": (number(0.25, 4), 1.0)}, _needs_text)
    kinds[("audio", "synth")] = Kind(audio_tools.synth, {
        "kind": (choice(*audio_tools.SOUND_KINDS), "sine"), "freq": (number(1, 24000), 440.0),
        "seconds": (number(0.05, 600), 2.0)})
    decibels = (number(-24, 24), 0.0)
    kinds[("audio", "enhance")] = Kind(audio_tools.enhance, {
        "source": source, "gain_db": (number(-60, 60), 0.0), "highpass": (number(0, 20000), 0.0),
        "lowpass": (number(0, 96000), 0.0), "denoise": (flag, False), "eq_low": decibels,
        "eq_mid": decibels, "eq_high": decibels, "normalize": (flag, False)})
    kinds[("audio", "transcribe")] = Kind(audio_tools.transcribe, {"source": source, "language": (text(64), "")})
    # The ranges of the studio's effect nodes' fields, which a test holds to theirs.
    kinds[("fx", "blur")] = Kind(fx_tools.blur, {"source": source, "amount": (number(0.1, 100), 8.0)})
    kinds[("fx", "grade")] = Kind(fx_tools.grade, {
        "source": source, "exposure": (number(-3, 3), 0.0), "contrast": (number(0, 3), 1.0),
        "saturation": (number(0, 3), 1.0)})
    kinds[("fx", "merge")] = Kind(fx_tools.merge, {"source": source, "source2": source,
                                                    "amount": (number(0, 1), 1.0)})
    seconds = (number(0, 10 ** 6), 0.0)
    kinds[("fx", "trim")] = Kind(fx_tools.trim, {"source": source, "start": seconds, "end": seconds}, _trim_range)
    kinds[("fx", "join")] = Kind(fx_tools.join, {"source": source, "source2": source})
    return kinds


def read_request(kinds: dict[tuple[str, str], Kind], body: object):
    """Answer (kind, params, None) for an acceptable request, else (None, None, refusals)."""
    if not isinstance(body, dict):
        return None, None, "The request body must be a JSON object"
    model, task = body.get("model"), body.get("task")
    kind = kinds.get((model, task)) if isinstance(model, str) and isinstance(task, str) else None
    if kind is None:
        offered = sorted({m for m, _ in kinds})
        return None, None, [refusal("task", "names no job kind with model %r and task %r (models: %s)"
                                    % (model, task, ", ".join(offered)))]
    params, problems = check_fields(body, kind.fields)
    if not problems and kind.extra_check:
        problems = kind.extra_check(params)
        if problems:
            close_sources(params)
    if problems:
        return None, None, problems
    params.update(model=model, task=task)
    return kind, params, None
