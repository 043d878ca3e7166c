import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NOT_STARTED_TEXT, queuedWait } from "./queued_wait";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("queuedWait", () => {
  it("counts a queued prompt each second, says after a minute it has not started, and stops when it runs", () => {
    const strip: [string, string][] = [];
    let clock = 5_000;
    const wait = queuedWait(
      (_p, text, eta) => strip.push([text, eta ?? ""]),
      () => clock,
    );
    wait.report({ step: 0, steps: 0, status: "queued" });
    for (let s = 0; s < 70; s++) {
      clock += 1_000;
      vi.advanceTimersByTime(1_000);
    }
    expect(strip[0]).toEqual(["Queued · 0:00", ""]);
    expect(strip[59]).toEqual(["Queued · 0:59", ""]);
    expect(strip[60]).toEqual(["Queued · 1:00", NOT_STARTED_TEXT]);
    expect(strip.at(-1)).toEqual(["Queued · 1:10", NOT_STARTED_TEXT]);
    wait.report({ step: 1, steps: 8, status: "running" });
    const shown = strip.length;
    vi.advanceTimersByTime(5_000);
    expect(strip).toHaveLength(shown);
  });
});
