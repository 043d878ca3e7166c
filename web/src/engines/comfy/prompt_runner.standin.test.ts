// The ComfyUI path through the real program's dispatcher (zorv-invoke) against the ComfyUI stand-in:
// a workflow folder becomes presets, a job's copy is patched and converted, and the prompt runs to its
// image; then how a wait settles when the socket speaks, stays silent, reports an error or is interrupted.
// Binds the engine port 8190, so it runs only when ZORV_INVOKE names the tool (scripts/test sets it).
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { invoke, listen, setHostTransport } from "../../host/bridge";
import { toolsFound } from "../../host/needed_tools.test_support";
import { runProgram } from "../../host/run_program.test_support";
import { loadWorkflowPresets } from "../../presets/load_workflow_presets";
import { patchWorkflow, type PatchJob } from "../../presets/patch_workflow";
import { defaultOverrides } from "../../presets/preset_overrides";
import type { Preset } from "../../presets/preset_types";
import { interruptEngine, readSystemStats } from "./engine_control";
import { engineGet, enginePost } from "./engine_http";
import { FIXTURES } from "./fixtures.test_support";
import { ProgramHost } from "./program_host.test_support";
import { runComfyPrompt } from "./prompt_runner";
import { comfyClientId } from "./submit_prompt";
import { toApiPrompt } from "./to_api_prompt";
import type { ApiPrompt, UiWorkflow } from "./types";
import type { JobProgress } from "../../core/job_progress";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "..", "..");
const invokePath = process.env.ZORV_INVOKE ?? "";
// Without the shared fixtures it skips with their notice; without the tool it fails in CI.
const ready =
  existsSync(join(FIXTURES, "object_info.merged.json")) &&
  toolsFound({ "zorv-invoke (ZORV_INVOKE)": invokePath !== "" && existsSync(invokePath) });
const FOLDER = "01 Image";

interface StandInState {
  requests: { method: string; path: string; json?: { prompt: ApiPrompt; client_id: string } }[];
  held: string[];
}

async function standInState(): Promise<StandInState> {
  return JSON.parse((await engineGet("/standin/state")).body) as StandInState;
}

async function until<T>(what: string, read: () => Promise<T | undefined>, seconds: number): Promise<T> {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await read();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** A backend whose engine is the stand-in answering node info from the fixtures' dump, and one workflow folder. */
async function backendFolder(dir: string): Promise<string> {
  const backend = join(dir, "backend");
  const made = await runProgram(
    "python3",
    ["-c", "import sys, fixture_backend; fixture_backend.make_backend(sys.argv[1])", backend],
    join(repo, "tests", "standin_comfy"),
  );
  if (made.status !== 0) throw new Error(`fixture backend: ${made.stderr}`);
  writeFileSync(
    join(backend, "ComfyUI", "standin.json"),
    JSON.stringify({ object_info_file: join(FIXTURES, "object_info.merged.json") }),
  );
  const workflows = join(backend, "ComfyUI", "user", "default", "workflows", FOLDER);
  mkdirSync(workflows, { recursive: true });
  // The studio's workflows title their prompt encoder; untitled, the analysis takes the first encoder whose
  // text has no negative marker, which in this saved default is its negative one ("text, watermark").
  const wf = JSON.parse(readFileSync(join(FIXTURES, "ui", "default.json"), "utf8")) as UiWorkflow;
  wf.nodes.find((n) => n.id === 6)!.title = "Positive Prompt";
  writeFileSync(join(workflows, "default.json"), JSON.stringify(wf));
  writeFileSync(join(workflows, "notes.json"), JSON.stringify({ nodes: [] }));
  return backend;
}

function historyReads(state: StandInState): number {
  return state.requests.filter((r) => r.path.startsWith("/history/")).length;
}

const SAMPLER_ONLY: ApiPrompt = {
  "3": {
    class_type: "KSampler",
    inputs: { seed: 1, steps: 2, cfg: 1, sampler_name: "euler", scheduler: "normal", denoise: 1 },
    _meta: { title: "KSampler" },
  },
};

describe.skipIf(!ready)("the ComfyUI prompt runner through the program against the stand-in", () => {
  let dir = "";
  let host: ProgramHost;
  let output = "";

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "zorv-comfy-runner-"));
    const backend = await backendFolder(dir);
    host = new ProgramHost(invokePath, {
      ...process.env,
      ZORV_BACKEND: backend,
      ZORV_DATA: join(dir, "data"),
      ZORV_TOL_HOME: join(dir, "home"),
    });
    setHostTransport(host);
    expect(await invoke("engine_start", {})).toBe(true);
    await until("the engine's stats", readSystemStats, 30);
    // The studio opens its socket when the engine starts, long before a prompt; the engine sends a
    // prompt's messages only to a socket that is open, so the runs below start once it is.
    const opened = new Promise<void>((resolve) => {
      const stop = listen("comfy-ws-open", () => {
        stop();
        resolve();
      });
    });
    await invoke("ws_start", { clientId: comfyClientId });
    await opened;
    output = (await invoke("paths")).output;
  }, 40_000);

  afterAll(async () => {
    setHostTransport(null);
    await host?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("runs a preset from the workflow folder, patched for the job, to its image", async () => {
    const presets: Preset[] = [];
    const read: string[] = [];
    await loadWorkflowPresets(presets, { folders: [FOLDER] }, (i, n, name) => read.push(`${i}/${n} ${name}`));
    expect(read).toEqual(["1/2 default.json", "2/2 notes.json"]);
    expect(presets.map((p) => [p.folder, p.label])).toEqual([["Image", "default"]]);
    const preset = presets[0]!;
    expect(preset.fields.prompt?.id).toBe(6);
    const saved = structuredClone(preset.workflow);

    const job: PatchJob = {
      preset,
      prompt: "a red fox in fresh snow",
      format: "16:9",
      length: "Default",
      film: "",
      overrides: { ...defaultOverrides(), seedMode: "fixed", seed: 4242, negatives: { "7": "blurry" } },
    };
    const copy = structuredClone(preset.workflow);
    await patchWorkflow(copy, job, "", new Map(), []);
    const prompt = await toApiPrompt(copy);
    expect(preset.workflow).toEqual(saved);
    expect(prompt["6"]?.inputs.text).toBe("a red fox in fresh snow");
    expect(prompt["7"]?.inputs.text).toBe("blurry");
    expect(prompt["3"]?.inputs).toMatchObject({ seed: 4242, steps: 20, sampler_name: "euler" });
    expect([prompt["5"]?.inputs.width, prompt["5"]?.inputs.height]).toEqual(preset.sizes["16:9"]);
    expect(job.seedUsed).toBe(4242);

    const progress: JobProgress[] = [];
    const items = await runComfyPrompt(prompt, (p) => progress.push(p));
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({ subfolder: "", type: "output" });
    expect(existsSync(join(output, items[0]!.filename))).toBe(true);

    const state = await standInState();
    const posted = state.requests.filter((r) => r.path === "/prompt").at(-1)?.json;
    expect(posted?.prompt).toEqual(prompt);
    // The socket's "executing" with no node settled the wait: the history was read once, for the outputs.
    expect(historyReads(state)).toBe(1);
    expect(progress[0]).toEqual({ step: 0, steps: 0, status: "queued" });
    expect(progress).toContainEqual({ step: 2, steps: 4, node: "9", status: "running" });
    expect(progress.at(-1)).toEqual({ step: 4, steps: 4, status: "done" });
  });

  it("settles on the socket when the prompt ends before the engine answers with its id", async () => {
    await enginePost("/standin/prompts", { mode: "instant" });
    const before = historyReads(await standInState());
    const progress: JobProgress[] = [];
    const items = await runComfyPrompt(SAMPLER_ONLY, (p) => progress.push(p));
    expect(items).toHaveLength(1);
    expect(historyReads(await standInState()) - before).toBe(1);
    expect(progress.at(-1)).toEqual({ step: 4, steps: 4, status: "done" });
  });

  it("settles on the history poll when the socket stays silent", async () => {
    await enginePost("/standin/prompts", { mode: "silent" });
    const before = historyReads(await standInState());
    const progress: JobProgress[] = [];
    const items = await runComfyPrompt(SAMPLER_ONLY, (p) => progress.push(p));
    expect(items).toHaveLength(1);
    expect(existsSync(join(output, items[0]!.filename))).toBe(true);
    // One read by the poll that found it complete, one for the outputs.
    expect(historyReads(await standInState()) - before).toBe(2);
    expect(progress.map((p) => p.status)).toEqual(["queued", "done"]);
  }, 15_000);

  it.each([
    {
      ending: "an execution error",
      end: async (id: string) => {
        const error = {
          type: "execution_error",
          data: {
            prompt_id: id,
            node_id: "3",
            node_type: "KSampler",
            exception_message: "Allocation on device failed",
          },
        };
        await enginePost("/standin/ws/send", { text: JSON.stringify(error) });
      },
      reported: { message: "KSampler #3: Allocation on device failed" },
    },
    {
      ending: "an interrupt",
      end: async () => interruptEngine(),
      reported: { message: "Cancelled", kind: "cancelled" },
    },
  ])("a held prompt ended by $ending fails with its message and no outputs", async ({ end, reported }) => {
    await enginePost("/standin/prompts", { mode: "hold" });
    const progress: JobProgress[] = [];
    const run = runComfyPrompt(SAMPLER_ONLY, (p) => progress.push(p));
    const id = await until("the held prompt", async () => (await standInState()).held[0], 5);
    await until("the queued report", async () => (progress.length > 0 ? true : undefined), 5);
    await end(id);
    expect(await run).toEqual([]);
    expect(progress).toEqual([
      { step: 0, steps: 0, status: "queued" },
      { step: 0, steps: 0, status: "error", ...reported },
    ]);
  });
});
