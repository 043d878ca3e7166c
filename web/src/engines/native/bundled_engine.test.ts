// The client against the bundled stand-in engine (engine/server.py) on a free port: the requests it
// sends are the ones the engine takes, and its readings of the replies hold.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import type { JobProgress } from "../../core/job_progress";
import { cancelNativeJob, newNativeJob, runNativeGenerate } from "./generate";
import { readNativeHealth } from "./health";
import { runNativeFx, runNativeVision } from "./tools";
import { waitNativeReady } from "./wait_ready";

let engine: ChildProcess;
let output: string;

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() =>
        typeof address === "object" && address ? resolve(address.port) : reject(new Error("no port")),
      );
    });
  });
}

beforeAll(async () => {
  output = mkdtempSync(join(tmpdir(), "zorv-native-"));
  const port = await freePort();
  // The engine takes requests only with the secret it was started with, as the program gives it.
  const secret = "test-secret";
  engine = spawn(
    "/usr/bin/python3",
    ["-u", join(process.cwd(), "engine", "server.py"), "--output", output, "--port", String(port)],
    {
      stdio: "ignore",
      env: { ...process.env, ZORV_ENGINE_SECRET: secret },
    },
  );
  const base = `http://127.0.0.1:${port}`;
  const forward = async (path: unknown, init: RequestInit = {}) => {
    const headers = { ...(init.headers as Record<string, string>), Authorization: `Bearer ${secret}` };
    const reply = await fetch(base + String(path), { ...init, headers });
    return { status: reply.status, body: await reply.text() };
  };
  const host = new FakeHost()
    .on("native_start", () => false)
    .on("native_get", ({ path }) => forward(path))
    .on("native_post", ({ path, json }) =>
      forward(path, { method: "POST", headers: { "Content-Type": "application/json" }, body: String(json) }),
    );
  setHostTransport(host);
});

afterAll(() => {
  engine.kill();
  setHostTransport(null);
  rmSync(output, { recursive: true, force: true });
});

describe("against the bundled engine", () => {
  it("waits for readiness, generates an image and runs a result tool on it", { timeout: 60_000 }, async () => {
    await waitNativeReady(() => undefined);
    expect((await readNativeHealth())?.state).toBe("ready");

    const progress: JobProgress[] = [];
    const items = await runNativeGenerate(
      { prompt: "a lighthouse at dusk", seed: 7, quality: "draft", width: 64, height: 48 },
      (p) => progress.push(p),
    );
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({ subfolder: "", type: "output" });
    expect(existsSync(join(output, items[0]!.filename))).toBe(true);
    expect(progress.at(-1)?.status).toBe("done");

    const depth = await runNativeVision("depth", items[0]!.filename, () => undefined);
    expect(existsSync(join(output, depth))).toBe(true);
  });

  it("cancels a running generation and reports it as Cancelled", { timeout: 60_000 }, async () => {
    const progress: JobProgress[] = [];
    const job = newNativeJob();
    const run = runNativeGenerate(
      { prompt: "waves", model: "wan-2.2", frames: 97, width: 320, height: 192 },
      (p) => {
        progress.push(p);
        if (p.status === "queued") void cancelNativeJob(job);
      },
      job,
    );
    expect(await run).toEqual([]);
    expect(progress.at(-1)).toEqual({ step: 0, steps: 0, status: "error", message: "Cancelled", kind: "cancelled" });
  });

  it("fails with the engine's own reason when it refuses a job", { timeout: 30_000 }, async () => {
    await expect(runNativeFx("trim", "missing.mp4", { start: 0, end: 1 }, () => undefined)).rejects.toThrow(
      "There is no file named missing.mp4 in the output folder.",
    );
    await expect(runNativeGenerate({ prompt: "x", model: "no-such-model" }, () => undefined)).rejects.toThrow(
      "task names no job kind with model 'no-such-model' and task 't2i'",
    );
  });
});
