"""The "shape" vision job: a textured height-field mesh as a glTF binary (.glb)."""
from __future__ import annotations

import json
import math
import struct
import sys
from array import array

from job_queue import JobContext
from media import decode_pixels, ffmpeg_bytes, fit_within, input_args
from vision_tools import picture_size

GRID_SIDE = 128
TEXTURE_SIDE = 1024
RELIEF = 0.35  # height of white above black, in units of half the longer side
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963
FLOAT, UNSIGNED_INT = 5126, 5125


def _le(values: array) -> bytes:
    if sys.byteorder != "little":
        values = array(values.typecode, values)
        values.byteswap()
    return values.tobytes()


def height_field(heights: bytes, gw: int, gh: int, span_x: float, span_z: float):
    """Positions, normals, texture coordinates and triangle indices of the grid."""
    ys = [h / 255.0 * RELIEF for h in heights]
    dx, dz = span_x / (gw - 1), span_z / (gh - 1)
    positions, normals, uvs = array("f"), array("f"), array("f")
    for j in range(gh):
        for i in range(gw):
            k = j * gw + i
            positions.extend((i * dx - span_x / 2, ys[k], j * dz - span_z / 2))
            left, right = ys[k - 1] if i > 0 else ys[k], ys[k + 1] if i < gw - 1 else ys[k]
            up, down = ys[k - gw] if j > 0 else ys[k], ys[k + gw] if j < gh - 1 else ys[k]
            nx, ny, nz = (left - right) / (2 * dx), 1.0, (up - down) / (2 * dz)
            length = math.sqrt(nx * nx + ny * ny + nz * nz)
            normals.extend((nx / length, ny / length, nz / length))
            uvs.extend((i / (gw - 1), j / (gh - 1)))
    indices = array("I")
    for j in range(gh - 1):
        for i in range(gw - 1):
            a = j * gw + i
            b, c, d = a + 1, a + gw, a + gw + 1
            indices.extend((a, c, b, b, c, d))  # counter-clockwise seen from above
    return positions, normals, uvs, indices


def build_glb(positions: array, normals: array, uvs: array, indices: array, texture_png: bytes,
              name: str) -> bytes:
    blobs = [_le(positions), _le(normals), _le(uvs), _le(indices), texture_png]
    views, offset = [], 0
    binary = bytearray()
    for n, blob in enumerate(blobs):
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(blob)}
        if n < 3:
            view["target"] = ARRAY_BUFFER
        elif n == 3:
            view["target"] = ELEMENT_ARRAY_BUFFER
        views.append(view)
        binary += blob + b"\x00" * (-len(blob) % 4)
        offset = len(binary)
    xs, ys, zs = positions[0::3], positions[1::3], positions[2::3]
    count = len(positions) // 3
    gltf = {
        "asset": {"version": "2.0", "generator": "Zorv Engine (bundled stand-in)"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0, "name": name}],
        "meshes": [{"name": name, "primitives": [{
            "attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3, "material": 0}]}],
        "materials": [{"name": "picture", "doubleSided": True, "pbrMetallicRoughness": {
            "baseColorTexture": {"index": 0}, "metallicFactor": 0.0, "roughnessFactor": 0.9}}],
        "textures": [{"sampler": 0, "source": 0}],
        "samplers": [{"magFilter": 9729, "minFilter": 9729, "wrapS": 33071, "wrapT": 33071}],
        "images": [{"bufferView": 4, "mimeType": "image/png"}],
        "accessors": [
            {"bufferView": 0, "componentType": FLOAT, "count": count, "type": "VEC3",
             "min": [min(xs), min(ys), min(zs)], "max": [max(xs), max(ys), max(zs)]},
            {"bufferView": 1, "componentType": FLOAT, "count": count, "type": "VEC3"},
            {"bufferView": 2, "componentType": FLOAT, "count": count, "type": "VEC2"},
            {"bufferView": 3, "componentType": UNSIGNED_INT, "count": len(indices), "type": "SCALAR"}],
        "bufferViews": views, "buffers": [{"byteLength": len(binary)}],
    }
    text = json.dumps(gltf, separators=(",", ":")).encode("utf-8")
    text += b" " * (-len(text) % 4)
    total = 12 + 8 + len(text) + 8 + len(binary)
    return b"".join([struct.pack("<4sII", b"glTF", 2, total),
                     struct.pack("<I4s", len(text), b"JSON"), text,
                     struct.pack("<I4s", len(binary), b"BIN\x00"), bytes(binary)])


def shape(ctx: JobContext, params: dict) -> None:
    """Brightness becomes height; the picture itself is the mesh's texture."""
    source = params["source"]
    width, height = picture_size(ctx, source, 4)
    gw, gh = fit_within(width, height, GRID_SIDE)
    gw, gh = max(2, gw), max(2, gh)
    heights = decode_pixels(source, gw, gh, "gray")
    ctx.advance()
    longest = float(max(width, height))
    mesh = height_field(heights, gw, gh, 2 * width / longest, 2 * height / longest)
    ctx.advance()
    tw, th = fit_within(width, height, TEXTURE_SIDE)
    texture = ffmpeg_bytes(input_args(source) + [
        "-frames:v", "1", "-vf", "scale=%d:%d:flags=lanczos,format=rgb24" % (tw, th),
        "-f", "image2pipe", "-c:v", "png", "-"])
    name = ctx.result_name(source, "shape", "glb")
    with open(ctx.output_path(name), "wb") as out:
        out.write(build_glb(*mesh, texture, name))
