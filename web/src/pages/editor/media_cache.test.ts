// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { EditorAsset } from "../../editor/project";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { MediaCache } from "./media_cache";

function asset(id: string, kind: EditorAsset["kind"] = "video"): EditorAsset {
  return { id, path: `/media/${id}`, name: id, kind, frames: 96, width: 320, height: 180, fps: 24, hasAudio: true };
}

describe("MediaCache", () => {
  beforeEach(() => setHostTransport(new FakeHost()));
  afterEach(() => setHostTransport(null));

  it("gives a clip an element while it is shown, and the next clip of the same file the one set aside", () => {
    const cache = new MediaCache();
    const a = asset("a");
    const first = cache.get("c1", a, false) as HTMLVideoElement;
    expect(cache.get("c1", a, false)).toBe(first);
    cache.setAsideAllBut(new Set());
    expect(first.paused).toBe(true);
    // Another clip of the same file takes it; a clip of another file, or the file's sound on an
    // audio track, gets its own.
    expect(cache.get("c2", a, false)).toBe(first);
    const sound = cache.get("c3", a, true);
    expect(sound).toBeInstanceOf(HTMLAudioElement);
    expect(cache.get("c4", asset("b"), false)).not.toBe(first);
    expect(first.getAttribute("src")).not.toBeNull();
  });

  it("keeps a bounded number set aside, emptying the longest unused, and empties the gone and the cleared", () => {
    const cache = new MediaCache();
    const made = Array.from({ length: 18 }, (_, k) => cache.get(`c${k}`, asset(`f${k}`), false)!);
    cache.setAsideAllBut(new Set(["c17"]));
    // Seventeen set aside, sixteen kept: the first is emptied, and a clip of its file gets a new element.
    expect(made[0]!.getAttribute("src")).toBeNull();
    expect(made.slice(1).every((m) => m.getAttribute("src") !== null)).toBe(true);
    expect(cache.get("d0", asset("f0"), false)).not.toBe(made[0]);
    expect(cache.get("d1", asset("f1"), false)).toBe(made[1]);
    cache.keepOnly(new Set(["c17"]));
    expect(made[1]!.getAttribute("src")).toBeNull();
    expect(made[17]!.getAttribute("src")).not.toBeNull();
    cache.clear();
    expect(made.every((m) => m.getAttribute("src") === null)).toBe(true);
  });
});
