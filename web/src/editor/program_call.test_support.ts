// The editor's export through the real program: a product home and backend folder for zorv-invoke
// (the program's dispatcher in-process), and one command run through it with its events.
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { programRuns, runProgram } from "../host/run_program.test_support";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
const invokePath = process.env.ZORV_INVOKE || join(repo, "build", "zorv-invoke");
const systemFfmpeg = (await runProgram("sh", ["-c", "command -v ffmpeg"])).stdout.toString().trim();

/** Which of the tools these tests run are there. */
/** What an export asks the program for on the CPU's H.264 encoder, which every test machine has. */
export const CPU_REQUEST = { codec: "h264", quality: "19", cpu: true };

export async function programToolsFound(): Promise<Record<string, boolean>> {
  return {
    "zorv-invoke": existsSync(invokePath),
    ffmpeg: systemFfmpeg !== "",
    ffprobe: await programRuns("ffprobe", ["-version"]),
  };
}

// A product home and a backend folder the program's locators accept; the backend's ffmpeg is a
// wrapper around the system one that records every run's arguments, one a line, and its ffprobe the system's.
export function productFolders(dir: string): { env: NodeJS.ProcessEnv; runs: string } {
  const home = join(dir, "home");
  const backend = join(dir, "backend");
  const runs = join(dir, "ffmpeg-runs.txt");
  mkdirSync(join(home, "presets"), { recursive: true });
  writeFileSync(join(home, "presets", "presets.json"), "{}\n");
  const bin = join(backend, "ComfyUI", "custom_nodes", "ComfyUI-Lumo5-Enhancer", "ffmpeg", "bin");
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(backend, "zorv-backend.json"), "{}\n");
  writeFileSync(join(backend, "runtime.ready"), "");
  writeFileSync(join(backend, "ComfyUI", "main.py"), "");
  const q = (text: string) => `'${text.replace(/'/g, "'\\''")}'`;
  writeFileSync(
    join(bin, "ffmpeg"),
    `#!/bin/sh\nprintf '%s\\n' "$@" "--end--" >> ${q(runs)}\nexec ${q(systemFfmpeg)} "$@"\n`,
  );
  // The program runs the ffprobe beside its ffmpeg.
  writeFileSync(join(bin, "ffprobe"), `#!/bin/sh\nexec ffprobe "$@"\n`);
  for (const tool of ["ffmpeg", "ffprobe"]) chmodSync(join(bin, tool), 0o755);
  const temp = join(dir, "tmp");
  mkdirSync(temp);
  const env = {
    ...process.env,
    ZORV_TOL_HOME: home,
    ZORV_BACKEND: backend,
    ZORV_DATA: join(dir, "data"),
    TMPDIR: temp,
  };
  return { env, runs };
}

export interface ProgramCall {
  events: number[];
  answer: Promise<unknown>;
}

// One command through zorv-invoke; its progress events are handed to `onEvent` as they arrive.
export function callProgram(
  env: NodeJS.ProcessEnv,
  name: string,
  args: unknown,
  onEvent: (event: string, payload: unknown) => void,
): ProgramCall {
  const events: number[] = [];
  const answer = new Promise<unknown>((done, failed) => {
    const child = spawn(invokePath, [name, JSON.stringify(args)], { env, stdio: ["ignore", "pipe", "pipe"] });
    let pending = "";
    let stderr = "";
    let answered = false;
    child.stderr.on("data", (chunk: Buffer) => (stderr += chunk.toString()));
    child.stdout.on("data", (chunk: Buffer) => {
      pending += chunk.toString();
      let nl: number;
      while ((nl = pending.indexOf("\n")) >= 0) {
        const line = pending.slice(0, nl);
        pending = pending.slice(nl + 1);
        const event = /^EVENT (\S+) (.*)$/.exec(line);
        if (event) {
          const payload = JSON.parse(event[2] ?? "null") as unknown;
          if (event[1] === "editor-progress" && typeof payload === "number") events.push(payload);
          onEvent(event[1] ?? "", payload);
        } else if (line.startsWith("OK ")) {
          answered = true;
          done(JSON.parse(line.slice(3)));
        } else if (line.startsWith("ERR ")) {
          answered = true;
          failed(new Error(line.slice(4)));
        }
      }
    });
    child.on("error", failed);
    child.on("close", (code) => {
      if (!answered) failed(new Error(`zorv-invoke ended (${code}) without an answer: ${stderr.slice(-1000)}`));
    });
  });
  return { events, answer };
}
