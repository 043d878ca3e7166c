"""Audio jobs: speech (espeak-ng when installed, else tones), synth tones, clean-up, and a
sound-segment listing in place of a transcript."""
from __future__ import annotations

import math
import re
import shutil
import wave
import zlib
from array import array
from typing import Callable

from job_queue import EngineError, JobContext
from media import ffmpeg_bytes, input_args, num, probe, run_ffmpeg, run_process

SAMPLE_RATE = 48000
# voices of the interface to espeak-ng voices: accent from the first letter, gender from the second
_ACCENTS = {"a": "en-us", "b": "en-gb"}
_GENDERS = {"f": "+f3", "m": "+m3"}


def _espeak_voice(voice: str) -> str:
    return _ACCENTS.get(voice[:1], "en-us") + _GENDERS.get(voice[1:2], "")


def speak(ctx: JobContext, params: dict) -> None:
    script = params["prompt"].strip()
    name = "Zorv_voice_%s_%s.wav" % (re.sub(r"[^A-Za-z0-9]", "", params["voice"])[:20] or "default",
                                     ctx.job_id[:8])
    ctx.set_steps(2)
    ctx.advance()
    out_path = ctx.output_path(name)
    espeak = shutil.which("espeak-ng")
    if espeak:
        text_path = ctx.temp_path("script.txt")
        with open(text_path, "w", encoding="utf-8") as out:
            out.write(script)
        run_process(ctx, [espeak, "-v", _espeak_voice(params["voice"]),
                          "-s", str(int(175 * params["speed"])), "-w", out_path, "-f", text_path])
    else:
        _write_wav(out_path, _tone_speech(script, params["voice"], params["speed"], ctx.check_cancel), 22050)


def _tone_speech(script: str, voice: str, speed: float, check_cancel: Callable[[], None]) -> array:
    """Without a speech synthesiser: one short harmonic tone per syllable, so the timing of
    the script is audible."""
    rate = 22050
    base = 200.0 if voice[1:2] == "f" else 120.0
    samples = array("h")
    for word in re.findall(r"\w+", script):
        check_cancel()
        pitch = base * (1 + (zlib.crc32(word.lower().encode()) % 20) / 40.0)
        for _ in range(max(1, len(re.findall(r"[aeiouy]+", word.lower())))):
            count = int(rate * 0.16 / speed)
            for n in range(count):
                t = n / rate
                envelope = math.sin(math.pi * n / count)
                value = sum(math.sin(2 * math.pi * pitch * h * t) / h for h in (1, 2, 3))
                samples.append(int(9000 * envelope * value))
            samples.extend([0] * int(rate * 0.05 / speed))
        samples.extend([0] * int(rate * 0.1 / speed))
    return samples or array("h", [0] * rate)


def _write_wav(path: str, samples: array, rate: int) -> None:
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(samples.tobytes())


_SOUNDS = {
    "sine": "sine=frequency={f}:sample_rate={r}:duration={s}",
    "square": "aevalsrc=exprs='0.3*(2*lt(mod({f}*t,1),0.5)-1)':s={r}:d={s}",
    "noise": "anoisesrc=color=pink:amplitude=0.4:sample_rate={r}:duration={s}:seed=1",
    # a linear chirp from the pitch up to four times the pitch
    "sweep": "aevalsrc=exprs='0.4*sin(2*PI*({f}*t+1.5*{f}*t*t/{s}))':s={r}:d={s}",
}
SOUND_KINDS = tuple(_SOUNDS)


def synth(ctx: JobContext, params: dict) -> None:
    kind, freq, seconds = params["kind"], params["freq"], params["seconds"]
    ctx.set_steps(4)
    source = _SOUNDS[kind].format(f=num(freq), r=SAMPLE_RATE, s=num(seconds))
    edge = min(0.01, seconds / 4)
    fades = "afade=t=in:d=%s,afade=t=out:st=%s:d=%s" % (num(edge), num(seconds - edge), num(edge))
    name = "Zorv_%s_%sHz_%s.wav" % (kind, num(round(freq)), ctx.job_id[:8])
    run_ffmpeg(ctx, ["-f", "lavfi", "-i", source, "-af", fades, "-c:a", "pcm_s16le", "-f", "wav",
                     ctx.output_path(name)], seconds, ctx.progress)


def _audio_source(source: str):
    info = probe(source)
    if not info.has_audio:
        raise EngineError("The source has no sound")
    return info


def enhance(ctx: JobContext, params: dict) -> None:
    source = params["source"]
    info = _audio_source(source)
    ctx.set_steps(10)
    filters = []
    if params["highpass"] > 0:
        filters.append("highpass=f=%s" % num(params["highpass"]))
    if 0 < params["lowpass"] < SAMPLE_RATE / 2:
        filters.append("lowpass=f=%s" % num(params["lowpass"]))
    for gain, band in ((params["eq_low"], "bass=f=100:g=%s"), (params["eq_mid"], "equalizer=f=1000:t=q:w=1:g=%s"),
                       (params["eq_high"], "treble=f=6000:g=%s")):
        if gain:
            filters.append(band % num(gain))
    if params["denoise"]:
        filters.append("afftdn")
    if params["gain_db"]:
        filters.append("volume=%sdB" % num(params["gain_db"]))
    if params["normalize"]:
        filters.append("loudnorm=I=-16:TP=-1.5:LRA=11")
    run_ffmpeg(ctx, input_args(source) + [
        "-vn", "-af", ",".join(filters) or "anull", "-ar", str(SAMPLE_RATE), "-c:a", "pcm_s16le", "-f", "wav",
        ctx.output_path(ctx.result_name(source, "clean", "wav"))], info.duration, ctx.progress)


def _sound_segments(source: str, duration: float) -> list[tuple[float, float]]:
    """Where the source is not silent, from ffmpeg's silence detector."""
    report = ffmpeg_bytes(input_args(source) + [
        "-vn", "-af", "silencedetect=n=-35dB:d=0.35,ametadata=mode=print:file=-", "-f", "null", "-"])
    text = report.decode("utf-8", "replace")
    starts = [float(v) for v in re.findall(r"lavfi\.silence_start=([\d.]+)", text)]
    ends = [float(v) for v in re.findall(r"lavfi\.silence_end=([\d.]+)", text)]
    segments, position = [], 0.0
    for n, start in enumerate(starts):
        if start - position > 0.05:
            segments.append((position, start))
        position = ends[n] if n < len(ends) else duration
    if duration - position > 0.05:
        segments.append((position, duration))
    return segments


def _clock(seconds: float, separator: str) -> str:
    ms = int(round(seconds * 1000))
    return "%02d:%02d:%02d%s%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, separator, ms % 1000)


def transcribe(ctx: JobContext, params: dict) -> str:
    """The stand-in has no speech recogniser; it answers, and saves, where sound is heard."""
    source = params["source"]
    info = _audio_source(source)
    ctx.set_steps(3)
    ctx.advance()
    segments = _sound_segments(source, info.duration)
    ctx.advance()
    language = params["language"].strip()
    lines = ["Stand-in engine: no speech recognition model is installed, so this lists where sound is heard"
             + (" (language asked: %s)." % language if language else ".")]
    srt = []
    for n, (start, end) in enumerate(segments, 1):
        lines.append("%s - %s [sound]" % (_clock(start, "."), _clock(end, ".")))
        srt.append("%d\n%s --> %s\n[sound]\n" % (n, _clock(start, ","), _clock(end, ",")))
    if not segments:
        lines.append("No sound above -35 dB was found.")
    caption = "\n".join(lines)
    with open(ctx.output_path(ctx.result_name(source, "transcript", "srt")), "w", encoding="utf-8") as out:
        out.write("\n".join(srt))
    with open(ctx.output_path(ctx.result_name(source, "transcript", "txt")), "w", encoding="utf-8") as out:
        out.write(caption + "\n")
    return caption
