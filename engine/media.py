"""ffmpeg and ffprobe as child processes: probing, decoding to raw pixels, encoding with progress."""
from __future__ import annotations

import base64
import binascii
import ctypes
import json
import os
import shutil
import signal
import subprocess
import tempfile
from typing import Callable

from job_queue import EngineError, JobContext
from page_names import shown_name
from source_file import SourceFile, media_name, media_path, passed_descriptors

STILL_EXTENSIONS = (".png", ".jpg", ".jpeg", ".webp", ".bmp")
# Inputs may only be read from local files or pipes: a crafted playlist in the output
# folder or in a data URL must not make ffmpeg reach the network.
_INPUT_GUARD = ["-protocol_whitelist", "file,pipe,fd"]
_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _dies_with_engine() -> None:
    """Run in the child before ffmpeg starts: a killed engine takes its tools with it, so none of them
    writes on into the output folder after the engine is gone."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


_IMAGE_TYPES = {"image/png": ".png", "image/jpeg": ".jpg", "image/jpg": ".jpg",
                "image/webp": ".webp", "image/bmp": ".bmp"}


def missing_tools() -> list[str]:
    return [tool for tool in ("ffmpeg", "ffprobe") if shutil.which(tool) is None]


Media = str | SourceFile  # a job's source, or a file the job made itself


def is_still(source: Media) -> bool:
    return media_name(source).lower().endswith(STILL_EXTENSIONS)


def input_args(source: Media) -> list[str]:
    # still files go through the image demuxer so their content cannot pick another one
    demuxer = ["-f", "image2"] if is_still(source) else []
    return _INPUT_GUARD + demuxer + ["-i", media_path(source)]


def num(value: float) -> str:
    """A number as ffmpeg filter text; values are validated before they get here."""
    return ("%.6f" % float(value)).rstrip("0").rstrip(".")


class MediaInfo:
    def __init__(self, width: int, height: int, fps: float, duration: float,
                 has_video: bool, has_audio: bool) -> None:
        self.width, self.height, self.fps = width, height, fps
        self.duration, self.has_video, self.has_audio = duration, has_video, has_audio


def _rate(text: str) -> float:
    try:
        top, _, bottom = (text or "0/1").partition("/")
        value = float(top) / float(bottom or 1)
    except (ValueError, ZeroDivisionError):
        return 0.0
    return value if 0 < value < 1000 else 0.0


def probe(source: Media) -> MediaInfo:
    cmd = ["ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_format"]
    if is_still(source):
        cmd += ["-f", "image2"]
    cmd += _INPUT_GUARD + [media_path(source)]
    proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, preexec_fn=_dies_with_engine, capture_output=True,
                          pass_fds=passed_descriptors(cmd))
    if proc.returncode != 0:
        raise EngineError("Cannot read %s: %s" % (shown_name(os.path.basename(media_name(source))), _tail(proc.stderr)))
    info = json.loads(proc.stdout.decode("utf-8", "replace") or "{}")
    streams = info.get("streams", [])
    video = next((s for s in streams if s.get("codec_type") == "video"), None)
    audio = any(s.get("codec_type") == "audio" for s in streams)
    try:
        duration = float(info.get("format", {}).get("duration") or 0)
    except ValueError:
        duration = 0.0
    if video is None:
        return MediaInfo(0, 0, 0.0, duration, False, audio)
    fps = _rate(video.get("avg_frame_rate")) or _rate(video.get("r_frame_rate")) or 24.0
    return MediaInfo(int(video.get("width") or 0), int(video.get("height") or 0), fps, duration,
                     True, audio)


def _tail(stderr: bytes) -> str:
    text = stderr.decode("utf-8", "replace").strip()
    return text[-600:] if text else "no details"


def ffmpeg_bytes(args: list[str]) -> bytes:
    """Run a short ffmpeg job and answer what it wrote to its standard output."""
    proc = subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error"] + args,
                          stdin=subprocess.DEVNULL, capture_output=True, preexec_fn=_dies_with_engine,
                          pass_fds=passed_descriptors(args))
    if proc.returncode != 0:
        raise EngineError("ffmpeg: " + _tail(proc.stderr))
    return proc.stdout


def decode_pixels(source: Media, width: int, height: int, pix_fmt: str = "rgb24",
                  pre_filter: str = "null") -> bytes:
    """The first frame of a picture or video as raw pixels at the given size.

    `pre_filter` is applied before the frame is shrunk (for example a padding).
    """
    data = ffmpeg_bytes(input_args(source) + [
        "-frames:v", "1", "-vf", "%s,scale=%d:%d:flags=area,format=%s" % (pre_filter, width, height, pix_fmt),
        "-f", "rawvideo", "-pix_fmt", pix_fmt, "-"])
    channels = {"rgb24": 3, "gray": 1, "rgba": 4}[pix_fmt]
    if len(data) != width * height * channels:
        raise EngineError("Cannot decode %s" % shown_name(os.path.basename(media_name(source))))
    return data


def fit_within(width: int, height: int, longest: int) -> tuple[int, int]:
    scale = min(1.0, float(longest) / max(width, height))
    return max(1, round(width * scale)), max(1, round(height * scale))


def _supervise(ctx: JobContext, argv: list[str], label: str,
               on_line: Callable[[str], None] | None = None) -> None:
    """Run a child to the end, killing it when the job is cancelled; a failure raises its errors.

    With on_line, the child's standard output is read line by line (ffmpeg's progress).
    """
    with tempfile.TemporaryFile() as errors:
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, preexec_fn=_dies_with_engine,
                                pass_fds=passed_descriptors(argv), stdout=subprocess.PIPE if on_line else subprocess.DEVNULL, stderr=errors)
        try:
            if on_line and proc.stdout is not None:
                for raw in proc.stdout:
                    ctx.check_cancel()
                    on_line(raw.decode("ascii", "replace").strip())
            while True:
                try:
                    code = proc.wait(timeout=0.1)
                    break
                except subprocess.TimeoutExpired:
                    ctx.check_cancel()
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        if code != 0:
            errors.seek(0)
            raise EngineError("%s: %s" % (label, _tail(errors.read())))


def run_ffmpeg(ctx: JobContext, args: list[str], total_seconds: float = 0.0,
               on_fraction: Callable[[float], None] | None = None) -> None:
    """Run ffmpeg to the end, reporting the encoded fraction and stopping it on cancel."""
    def on_line(line: str) -> None:
        key, _, value = line.partition("=")
        if key == "out_time_us" and total_seconds > 0 and on_fraction and value.isdigit():
            on_fraction(min(1.0, int(value) / 1e6 / total_seconds))

    _supervise(ctx, ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-nostats",
                     "-progress", "pipe:1", "-stats_period", "0.2", "-y"] + args, "ffmpeg", on_line)


def run_process(ctx: JobContext, argv: list[str]) -> None:
    """Run a helper program to the end, stopping it when the job is cancelled."""
    _supervise(ctx, argv, os.path.basename(argv[0]))


class ImageData:
    """A decoded image data URL: its bytes and the file extension of its type."""

    def __init__(self, extension: str, data: bytes) -> None:
        self.extension, self.data = extension, data

    def save(self, dest_stem: str) -> str:
        path = dest_stem + self.extension
        with open(path, "wb") as out:
            out.write(self.data)
        return path


def parse_data_url(url: object) -> ImageData:
    if not isinstance(url, str) or not url.startswith("data:") or "," not in url:
        raise ValueError("must be an image data URL")
    header, _, payload = url[5:].partition(",")
    parts = header.split(";")
    mime = parts[0].strip().lower()
    if mime not in _IMAGE_TYPES or "base64" not in parts[1:]:
        raise ValueError("must be a base64 PNG, JPEG, WebP or BMP data URL")
    try:
        data = base64.b64decode(payload, validate=False)
    except (binascii.Error, ValueError):
        raise ValueError("is not valid base64")
    if not data:
        raise ValueError("is empty")
    return ImageData(_IMAGE_TYPES[mime], data)



def encode_still(inputs: list[str], graph: str, out_path: str) -> None:
    """One PNG frame from a filter graph whose last output is the picture."""
    # level 3 packs about 5% larger than the default at twice the speed
    ffmpeg_bytes(["-y"] + inputs + ["-filter_complex", graph, "-frames:v", "1", "-f", "image2",
                                    "-update", "1", "-c:v", "png", "-compression_level", "3", out_path])


def encode_video(ctx: JobContext, inputs: list[str], graph: str, out_path: str, seconds: float,
                 audio: list[str] | None = None, start: float = 0.0) -> None:
    """An H.264 MP4 from a filter graph; `audio` holds the mapping and codec of a sound track.

    Progress fills the job's steps from `start` to the end.
    """
    maps = ["-map", "[v]"] + (audio or ["-an"])
    run_ffmpeg(ctx, inputs + ["-filter_complex", graph] + maps + [
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p",
        "-movflags", "+faststart", "-f", "mp4", out_path],
        total_seconds=seconds, on_fraction=lambda f: ctx.progress(start + (1 - start) * f))
