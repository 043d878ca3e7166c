"""Prints how long each job kind takes at the interface's default sizes.

    python3 tests/engine_standin/bench_engine.py
"""
from __future__ import annotations

import time

from engine_harness import EngineProcess, data_url, ffmpeg


def main() -> None:
    engine = EngineProcess()
    try:
        def timed(label: str, record: dict) -> str:
            start = time.monotonic()
            result = engine.run(record)
            print("%-22s %6.2f s  %s" % (label, time.monotonic() - start, result["files"][0]))
            return result["files"][0]

        still = timed("t2i 1024x1024 best", {"model": "flux3-klein", "task": "t2i", "prompt": "a lighthouse"})
        reference = data_url(engine.path(still))
        timed("edit 1024x1024", {"model": "flux3-klein", "task": "edit", "prompt": "sunset", "references": [reference]})
        clip = timed("t2v 768x512 49 frames", {"model": "ltx-2.5", "task": "t2v", "prompt": "waves"})
        timed("i2v 768x512 49 frames", {"model": "ltx-2.5", "task": "i2v", "prompt": "waves", "width": 768,
                                        "height": 512, "references": [reference]})
        timed("upscale 2x still", {"model": "post", "task": "upscale", "source": still, "scale": 2})
        timed("interpolate 2x clip", {"model": "post", "task": "interpolate", "source": clip, "factor": 2})
        for task in ("cutout", "matte", "depth", "normal", "shape"):
            timed(task, {"model": "vision", "task": task, "source": still})
        ffmpeg("-f", "lavfi", "-i", "color=black:s=1024x1024,drawbox=x=300:y=300:w=400:h=300:color=white:t=fill",
               "-frames:v", "1", engine.path("bench-mask.png"))
        timed("inpaint", {"model": "flux3-klein", "task": "inpaint", "prompt": "a boat", "source": still,
                          "mask": data_url(engine.path("bench-mask.png")), "feather": 12})
        timed("outpaint +256 right", {"model": "flux3-klein", "task": "outpaint", "prompt": "more", "source": still,
                                      "pad": [0, 0, 256, 0], "feather": 12})
        voice = timed("speak", {"model": "audio", "task": "speak", "prompt": "A short script to read aloud.",
                                "voice": "af_heart", "speed": 1})
        timed("synth 2 s", {"model": "audio", "task": "synth", "kind": "sweep", "freq": 440, "seconds": 2})
        timed("enhance", {"model": "audio", "task": "enhance", "source": voice, "denoise": True, "normalize": True})
        timed("transcribe", {"model": "audio", "task": "transcribe", "source": voice})
        timed("grade clip", {"model": "fx", "task": "grade", "source": clip, "exposure": 0.5})
        timed("join clips", {"model": "fx", "task": "join", "source": clip, "source2": clip})
    finally:
        engine.stop()


if __name__ == "__main__":
    main()
