import { afterEach, describe, expect, it } from "vitest";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { engineFailure } from "./engine_failure";
import { ENGINE_LOST_TEXT, EngineLost } from "./engine_lost_failure";

afterEach(() => setHostTransport(null));

const IN_LOG = "Extend picture failed; the engine's reason is in the app log, logs/zorv-ai.log.";

describe("an engine failure on screen", () => {
  it.each([
    [new Error("Engine lost the job (HTTP 404)."), "Extend picture failed: Engine lost the job (HTTP 404)."],
    [new Error("ffmpeg: [Parsed_fillborders_1 @ 0x5] Borders are bigger than input frame size"), IN_LOG],
    ["first line\nsecond line of a dump", IN_LOG],
    [new Error("x".repeat(200)), IN_LOG],
    [new Error("  "), IN_LOG],
    [new EngineLost(ENGINE_LOST_TEXT.standalone), ENGINE_LOST_TEXT.standalone],
  ])("shows %j as one sentence", (error, shown) => {
    setHostTransport(new FakeHost().on("applog", () => null));
    expect(engineFailure("Extend picture", error)).toBe(shown);
  });

  it("writes the engine's whole text to the app log", async () => {
    const host = new FakeHost().on("applog", () => null);
    setHostTransport(host);
    engineFailure("Depth", new Error("ffmpeg: a\nb"));
    await Promise.resolve();
    expect(host.calls.map((c) => c.args.line)).toEqual(["Depth failed: ffmpeg: a\nb"]);
  });
});
