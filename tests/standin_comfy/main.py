"""ComfyUI stand-in for the engine host's tests: the HTTP and WebSocket paths the program uses, on
the address its command line names, scriptable through "standin.json" in its working folder and
through /standin/* control paths, with a request log.

Run by /usr/bin/python3 (Debian's python3-aiohttp) as <backend>/ComfyUI/main.py. Its options are
parsed as strictly as the engine parses them; a prompt whose only output is PreviewImage gets a
result of type "temp" in "temp" inside the --temp-directory folder, emptied at start and exit.

standin.json (all optional):
  {"start_delay": seconds before listening,
   "stdout": [lines], "stderr": [lines], "stderr_hex": hex bytes written raw to stderr,
   "exit_code": N   (exit with N after printing, without listening),
   "object_info_file": path of an /object_info dump to answer from (else two built-in nodes)}
Control paths: GET /standin/state (argv, cwd, environment, request log),
  POST /standin/prompts {"mode": ...} how the next prompts run: "run" (messages, history, an output
  image, filed in the folder part of the SaveImage prefix), "instant" (all of that before /prompt answers), "silent" (history and image, no messages), "hold" (queued, never run: the test sends the
  messages; /interrupt ends a held prompt with "execution_interrupted"; POST /standin/release runs the held
  prompts as "run" does), "error" (an "execution_error"
  with the request's "message" and "exception_type" (else "RuntimeError") on the prompt's KSampler
  node, else its first, and an error history keeping that message, no image), "quiet_error" (that history without any socket message), "refuse"
  (/prompt answers 400 with the request's "answer" JSON, as the engine refuses an invalid prompt),
  "server_error" (/prompt answers a
  plain-text 500), "unreadable_history" (runs, but /history answers a page of HTML), "outside" (runs,
  its history naming a file in a subfolder that leads out of the output folder); with "fail_matching": text, only the
  prompts whose JSON holds that text fail that way. A prompt with a SaveVideo node gets an H.264 clip
  of "clip_seconds" (one unless given) under that node's filename_prefix instead of an image; each of
  a running prompt's four sampler steps takes "step_seconds" (0.02 unless given), and /interrupt does
  not stop a running prompt, as the engine finishes a frame past its sampler; with "after_interrupt": true
  a running prompt takes its last step only once /interrupt was posted (or the mode changes);
  POST /standin/ws/send {"text": ...} or {"binary_hex": ...}, POST /standin/ws/drop,
  POST /standin/ws/burst {"count": N, "rate": per second} (messages carrying their monotonic send time).
"""
from __future__ import annotations

import argparse
import asyncio
import json
import os
import shutil
import struct
import sys
import time
import uuid
import zlib

from aiohttp import WSMsgType, web


def load_script() -> dict:
    try:
        with open("standin.json", encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


def is_valid_directory(path: str) -> str:
    if not os.path.exists(path):
        raise argparse.ArgumentTypeError(f"The path '{path}' does not exist.")
    if not os.path.isdir(path):
        raise argparse.ArgumentTypeError(f"'{path}' is not a directory.")
    return path


def parse_args(argv: list[str]) -> argparse.Namespace:
    """The engine's own options that the program passes, parsed as strictly as the engine does: an
    unknown option or a missing user folder ends it with code 2 and the parser's message."""
    p = argparse.ArgumentParser(prog="main.py")
    p.add_argument("--listen", type=str, default="127.0.0.1", nargs="?", const="0.0.0.0")
    p.add_argument("--port", type=int, default=8188)
    p.add_argument("--extra-model-paths-config", type=str, default=None, nargs="+", action="append")
    p.add_argument("--output-directory", type=str, default="output")
    p.add_argument("--temp-directory", type=str, default=None)
    p.add_argument("--input-directory", type=str, default="input")
    p.add_argument("--user-directory", type=is_valid_directory, default=None)
    p.add_argument("--cuda-malloc", action="store_true")
    p.add_argument("--use-sage-attention", action="store_true")
    p.add_argument("--fast", nargs="*", type=str, default=None)
    p.add_argument("--reserve-vram", type=float, default=None)
    p.add_argument("--disable-auto-launch", action="store_true")
    p.add_argument("--disable-pinned-memory", action="store_true")
    p.add_argument("--disable-async-offload", action="store_true")
    p.add_argument("--disable-all-custom-nodes", action="store_true")
    p.add_argument("--whitelist-custom-nodes", type=str, nargs="+", default=[])
    return p.parse_args(argv)


def temp_folder(args: argparse.Namespace) -> str:
    """Like the engine: "temp" inside the folder given, else beside main.py."""
    base = args.temp_directory or os.path.dirname(os.path.abspath(__file__))
    return os.path.join(os.path.abspath(base), "temp")


def clear_temp(args: argparse.Namespace) -> None:
    shutil.rmtree(temp_folder(args), ignore_errors=True)


def png_bytes(width: int, height: int, rgb: tuple[int, int, int]) -> bytes:
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def png_size(data: bytes) -> list[int] | None:
    """Width and height from a PNG's header; None for anything else."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n") or len(data) < 24:
        return None
    return list(struct.unpack(">II", data[16:24]))


BUILT_IN_NODES = {
    "SaveImage": {"input": {"required": {"images": ["IMAGE"]}}, "output": [], "name": "SaveImage", "output_node": True},
    "EmptyLatentImage": {"input": {"required": {"width": ["INT", {"default": 512}], "height": ["INT", {"default": 512}]}},
                         "output": ["LATENT"], "name": "EmptyLatentImage"},
}


def prefix_folder(prompt: dict) -> str:
    """The folder part of the SaveImage prefix, where the engine files the image ("" outside the output folder)."""
    for node in prompt.values():
        if isinstance(node, dict) and node.get("class_type") == "SaveImage":
            prefix = node.get("inputs", {}).get("filename_prefix")
            if isinstance(prefix, str):
                folder = os.path.dirname(prefix)
                folder = os.path.normpath(folder) if folder else ""
                return "" if folder.startswith("..") or os.path.isabs(folder) else folder
    return ""


def load_object_info(path: str | None) -> dict:
    if not path:
        return BUILT_IN_NODES
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class StandIn:
    def __init__(self, args: argparse.Namespace, script: dict) -> None:
        self.args = args
        self.nodes = load_object_info(script.get("object_info_file"))
        self.prompt_mode = "run"
        self.error_message = ""
        self.exception_type = "RuntimeError"
        self.fail_matching = ""
        self.clip_seconds = 1
        self.step_seconds = 0.02
        self.interrupted: asyncio.Event | None = None  # the last step's gate, in "after_interrupt"
        self.answer: dict = {}
        self.held: list[tuple[str, str]] = []
        self.held_prompts: dict[str, dict] = {}
        self.requests: list[dict] = []
        self.sockets: dict[str, set[web.WebSocketResponse]] = {}
        self.history: dict[str, dict] = {}
        self.number = 0

    @web.middleware
    async def log_requests(self, request: web.Request, handler):
        if not request.path.startswith("/standin/"):
            self.requests.append({"method": request.method, "path": request.path,
                                  "query": dict(request.query), "content_type": request.content_type})
        return await handler(request)

    async def system_stats(self, _request):
        return web.json_response({"system": {"os": "posix", "comfyui_version": "stand-in", "python_version":
                                             sys.version.split()[0], "embedded_python": False},
                                  "devices": [{"name": "cpu", "type": "cpu", "vram_total": 0, "vram_free": 0}]})

    async def object_info(self, request):
        nodes = self.nodes
        kind = request.match_info.get("kind")
        if kind:
            return web.json_response({kind: nodes[kind]} if kind in nodes else {})
        return web.json_response(nodes)

    async def prompt(self, request):
        try:
            body = await request.json()
        except ValueError:
            return web.json_response({"error": "invalid json"}, status=400)
        if not isinstance(body.get("prompt"), dict):
            return web.json_response({"error": {"type": "prompt_no_outputs", "message": "No prompt"},
                                      "node_errors": {}}, status=400)
        if self.prompt_mode == "server_error":
            return web.Response(status=500, text="500 Internal Server Error")
        if self.prompt_mode == "refuse":
            self.requests[-1]["json"] = body
            return web.json_response(self.answer, status=400)
        prompt_id = str(uuid.uuid4())
        self.number += 1
        client_id = body.get("client_id", "")
        self.requests[-1]["json"] = body
        if self.fail_matching and self.fail_matching in json.dumps(body["prompt"]):
            asyncio.get_running_loop().create_task(self.fail_prompt(prompt_id, body["prompt"], client_id))
        elif self.prompt_mode == "hold":
            self.held.append((prompt_id, client_id))
            self.held_prompts[prompt_id] = body["prompt"]
        elif self.prompt_mode in ("error", "quiet_error"):
            asyncio.get_running_loop().create_task(self.fail_prompt(prompt_id, body["prompt"], client_id))
        elif self.prompt_mode == "instant":
            await self.run_prompt(prompt_id, body["prompt"], client_id, False, pause=0)
        else:
            asyncio.get_running_loop().create_task(self.run_prompt(prompt_id, body["prompt"], client_id,
                                                                   self.prompt_mode == "silent",
                                                                   pause=self.step_seconds))
        return web.json_response({"prompt_id": prompt_id, "number": self.number, "node_errors": {}})

    async def run_prompt(self, prompt_id: str, prompt: dict, client_id: str, silent: bool, pause=0.02) -> None:
        async def send(kind, data):
            if not silent:
                await self.send_json(client_id, {"type": kind, "data": data})
        await send("execution_start", {"prompt_id": prompt_id, "timestamp": int(time.time() * 1000)})
        nodes = list(prompt) or ["1"]
        for node in nodes:
            await send("executing", {"node": node, "display_node": node, "prompt_id": prompt_id})
        steps = 4
        for step in range(1, steps + 1):
            await asyncio.sleep(pause)
            if step == steps and self.interrupted is not None:
                await self.interrupted.wait()
            await send("progress", {"value": step, "max": steps, "prompt_id": prompt_id, "node": nodes[-1]})
        video = next((n for n in prompt.values() if isinstance(n, dict) and n.get("class_type") == "SaveVideo"), None)
        if video is not None:
            image = await self.save_clip(str(video.get("inputs", {}).get("filename_prefix", "video/ComfyUI")))
        else:
            image = self.save_image(prompt, prompt_id)
        if self.prompt_mode == "outside":
            image = {**image, "subfolder": "../../../../etc"}
        await send("executed", {"node": nodes[-1], "output": {"images": [image]}, "prompt_id": prompt_id})
        self.history[prompt_id] = {"prompt": [self.number, prompt_id, prompt, {}, [nodes[-1]]],
                                   "outputs": {nodes[-1]: {"images": [image]}},
                                   "status": {"status_str": "success", "completed": True, "messages": []}}
        await send("executing", {"node": None, "prompt_id": prompt_id})

    def save_image(self, prompt: dict, prompt_id: str) -> dict:
        name = "standin_%s_00001_.png" % prompt_id[:8]
        # A prompt that only previews gets a temporary image, as PreviewImage gives on the engine.
        kinds = {n.get("class_type") for n in prompt.values() if isinstance(n, dict)}
        previews = "PreviewImage" in kinds and "SaveImage" not in kinds
        kind, folder = ("temp", temp_folder(self.args)) if previews else ("output", self.args.output_directory)
        subfolder = "" if previews else prefix_folder(prompt)
        os.makedirs(os.path.join(folder, subfolder), exist_ok=True)
        with open(os.path.join(folder, subfolder, name), "wb") as f:
            # Each prompt's picture has a colour of its own, so a test can tell one frame from another.
            f.write(png_bytes(64, 48, (200, 80, self.number % 256)))
        return {"filename": name, "subfolder": subfolder, "type": kind}

    async def save_clip(self, prefix: str) -> dict:
        """Like the engine: the prefix's folder part is the subfolder, a counter follows its name."""
        subfolder, _, stem = prefix.strip("/").rpartition("/")
        folder = os.path.join(self.args.output_directory, subfolder)
        os.makedirs(folder, exist_ok=True)
        name = "%s_00001_.mp4" % stem
        process = await asyncio.create_subprocess_exec(
            "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "testsrc=size=160x120:rate=24:duration=%g" % self.clip_seconds,
            "-c:v", "libx264", "-pix_fmt", "yuv420p", os.path.join(folder, name))
        await process.wait()
        return {"filename": name, "subfolder": subfolder, "type": "output"}

    async def fail_prompt(self, prompt_id: str, prompt: dict, client_id: str) -> None:
        await asyncio.sleep(0.02)
        node = next((n for n, v in prompt.items() if isinstance(v, dict) and v.get("class_type") == "KSampler"),
                    next(iter(prompt), "1"))
        start = {"prompt_id": prompt_id, "timestamp": int(time.time() * 1000)}
        error = {"prompt_id": prompt_id, "node_id": node, "node_type": prompt.get(node, {}).get("class_type", "KSampler"),
                 "executed": [], "exception_message": self.error_message, "exception_type": self.exception_type,
                 "traceback": [], "current_inputs": {}, "current_outputs": {}}
        if self.prompt_mode != "quiet_error":
            await self.send_json(client_id, {"type": "execution_start", "data": start})
            await self.send_json(client_id, {"type": "execution_error", "data": error})
        # Like the engine, the history keeps the prompt's messages, the error among them.
        self.history[prompt_id] = {"prompt": [self.number, prompt_id, prompt, {}, []], "outputs": {},
                                   "status": {"status_str": "error", "completed": False,
                                              "messages": [["execution_start", start], ["execution_error", error]]}}

    async def history_of(self, request):
        prompt_id = request.match_info["prompt_id"]
        if self.prompt_mode == "unreadable_history":
            return web.Response(text="<html><body>Bad Gateway</body></html>", content_type="text/html")
        entry = self.history.get(prompt_id)
        return web.json_response({prompt_id: entry} if entry else {})

    async def upload_image(self, request):
        form = await request.post()
        image = form.get("image")
        if image is None or not hasattr(image, "file"):
            return web.Response(status=400)
        name = os.path.basename(image.filename)
        os.makedirs(self.args.input_directory, exist_ok=True)
        body = image.file.read()
        with open(os.path.join(self.args.input_directory, name), "wb") as f:
            f.write(body)
        # The picture's size as sent, so tests need not read a file the next upload rewrites.
        self.requests[-1]["upload"] = {"filename": image.filename, "overwrite": form.get("overwrite"),
                                       "png_size": png_size(body)}
        return web.json_response({"name": name, "subfolder": "", "type": "input"})

    async def empty_ok(self, _request):
        return web.Response(status=200)

    async def interrupt(self, _request):
        if self.interrupted is not None:
            self.interrupted.set()
        if self.held:
            prompt_id, client_id = self.held.pop(0)
            self.held_prompts.pop(prompt_id, None)
            await self.send_json(client_id, {"type": "execution_interrupted",
                                             "data": {"prompt_id": prompt_id, "node_id": "3", "node_type": "KSampler",
                                                      "executed": []}})
        return web.Response(status=200)

    async def websocket(self, request):
        client_id = request.query.get("clientId", "")
        ws = web.WebSocketResponse()
        await ws.prepare(request)
        self.sockets.setdefault(client_id, set()).add(ws)
        await ws.send_str(json.dumps({"type": "status", "data": {"status": {"exec_info": {"queue_remaining": 0}},
                                                                 "sid": client_id}}))
        try:
            async for msg in ws:
                if msg.type == WSMsgType.ERROR:
                    break
        finally:
            self.sockets[client_id].discard(ws)
        return ws

    async def send_json(self, client_id: str, record: dict) -> None:
        await self.broadcast(json.dumps(record), client_id)

    async def broadcast(self, message, client_id: str | None = None) -> None:
        for cid, sockets in list(self.sockets.items()):
            if client_id is not None and client_id and cid != client_id:
                continue
            for ws in list(sockets):
                if isinstance(message, bytes):
                    await ws.send_bytes(message)
                else:
                    await ws.send_str(message)

    async def control_state(self, _request):
        return web.json_response({"argv": sys.argv, "cwd": os.getcwd(), "pid": os.getpid(),
                                  "env": dict(os.environ), "requests": self.requests,
                                  "sockets": {cid: len(s) for cid, s in self.sockets.items()},
                                  "held": [prompt_id for prompt_id, _client in self.held]})

    async def control_send(self, request):
        body = await request.json()
        await self.broadcast(bytes.fromhex(body["binary_hex"]) if "binary_hex" in body else body["text"])
        return web.json_response({"sent": True})

    async def control_burst(self, request):
        body = await request.json()
        count, rate = int(body["count"]), float(body["rate"])
        start = time.monotonic()
        for i in range(count):
            delay = start + i / rate - time.monotonic()
            if delay > 0:
                await asyncio.sleep(delay)
            await self.broadcast(json.dumps({"type": "bench", "data": {"i": i, "sent_ns": time.monotonic_ns()}}))
        return web.json_response({"sent": count})

    async def control_prompts(self, request):
        body = await request.json()
        self.prompt_mode = body["mode"]
        self.error_message = body.get("message", "")
        self.exception_type = body.get("exception_type", "RuntimeError")
        self.fail_matching = body.get("fail_matching", "")
        self.clip_seconds = body.get("clip_seconds", 1)
        self.step_seconds = body.get("step_seconds", 0.02)
        if self.interrupted is not None:
            self.interrupted.set()  # prompts gated by the mode before go on
        self.interrupted = asyncio.Event() if body.get("after_interrupt") else None
        self.answer = body.get("answer", {})
        self.held = []
        self.held_prompts = {}
        return web.json_response({"mode": self.prompt_mode})

    async def control_release(self, _request):
        held, self.held = self.held, []
        for prompt_id, client_id in held:
            asyncio.get_running_loop().create_task(self.run_prompt(prompt_id, self.held_prompts.pop(prompt_id), client_id,
                                                                   False, pause=self.step_seconds))
        return web.json_response({"released": [prompt_id for prompt_id, _client in held]})

    async def control_drop(self, _request):
        for sockets in list(self.sockets.values()):
            for ws in list(sockets):
                await ws.close()
        return web.json_response({"dropped": True})

    def app(self) -> web.Application:
        app = web.Application(middlewares=[self.log_requests], client_max_size=256 * 1024 * 1024)
        app.router.add_get("/system_stats", self.system_stats)
        app.router.add_get("/object_info", self.object_info)
        app.router.add_get("/object_info/{kind}", self.object_info)
        app.router.add_post("/prompt", self.prompt)
        app.router.add_get("/history/{prompt_id}", self.history_of)
        app.router.add_post("/upload/image", self.upload_image)
        app.router.add_post("/free", self.empty_ok)
        app.router.add_post("/interrupt", self.interrupt)
        app.router.add_get("/ws", self.websocket)
        app.router.add_get("/standin/state", self.control_state)
        app.router.add_post("/standin/ws/send", self.control_send)
        app.router.add_post("/standin/ws/drop", self.control_drop)
        app.router.add_post("/standin/ws/burst", self.control_burst)
        app.router.add_post("/standin/prompts", self.control_prompts)
        app.router.add_post("/standin/release", self.control_release)
        return app


def main() -> int:
    args = parse_args(sys.argv[1:])
    script = load_script()
    for line in script.get("stdout", []):
        print(line, flush=True)
    for line in script.get("stderr", []):
        print(line, file=sys.stderr, flush=True)
    if "stderr_hex" in script:
        sys.stderr.buffer.write(bytes.fromhex(script["stderr_hex"]))
        sys.stderr.flush()
    if "exit_code" in script:
        return int(script["exit_code"])
    time.sleep(float(script.get("start_delay", 0)))
    print("ComfyUI stand-in: starting server", flush=True)
    print("To see the GUI go to: http://%s:%d" % (args.listen, args.port), flush=True)
    clear_temp(args)
    try:
        web.run_app(StandIn(args, script).app(), host=args.listen, port=args.port, print=None, access_log=None)
    finally:
        clear_temp(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
