// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { errorEventLine, installErrorHooks, rejectionLine } from "./error_hooks";

afterEach(() => setHostTransport(null));

describe("error hooks", () => {
  it("writes the message, place and first six stack lines of an uncaught error", () => {
    const stack = ["Error: boom", "at a", "at b", "at c", "at d", "at e", "at f", "at g"].join("\n");
    expect(errorEventLine("boom", "app://x/main.js", 12, stack)).toBe(
      "window.error boom @app://x/main.js:12 Error: boom | at a | at b | at c | at d | at e",
    );
    expect(errorEventLine("Script error.", "", 0, undefined)).toBe("window.error Script error. @:0 ");
  });

  it.each([
    [new Error("no engine"), "unhandled no engine"],
    ["plain reason", "unhandled plain reason"],
    [{ code: 3 }, "unhandled [object Object]"],
  ])("writes a rejection of %j", (reason, line) => {
    expect(rejectionLine(reason)).toBe(line);
  });

  it("sends one applog line per uncaught error", async () => {
    const host = new FakeHost().on("applog", () => null);
    setHostTransport(host);
    installErrorHooks(window);
    window.dispatchEvent(
      new ErrorEvent("error", { message: "bad", filename: "f.js", lineno: 3, error: new Error("bad") }),
    );
    await Promise.resolve();
    expect(host.calls.map((c) => String(c.args.line))).toEqual([
      expect.stringMatching(/^window\.error bad @f\.js:3 Error: bad/),
    ]);
  });
});
