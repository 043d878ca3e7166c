// Prints the API prompt the interface builds for a job from the first preset of a workflow folder:
// presets loaded through the program's commands (zorv-invoke, same product folders as the window),
// node info from the running engine, the job's copy patched and converted by the interface's code.
// Usage: vite-node tests/e2e/job_prompt.ts -- ZORV_INVOKE FOLDER PROMPT SEED
import { setHostTransport } from "../../web/src/host/bridge";
import { ProgramHost } from "../../web/src/engines/comfy/program_host.test_support";
import { toApiPrompt } from "../../web/src/engines/comfy/to_api_prompt";
import { loadWorkflowPresets } from "../../web/src/presets/load_workflow_presets";
import { patchWorkflow } from "../../web/src/presets/patch_workflow";
import { defaultOverrides } from "../../web/src/presets/preset_overrides";
import type { Preset } from "../../web/src/presets/preset_types";

const [invokePath, folder, prompt, seed] = process.argv.slice(2).filter((a) => a !== "--");
const host = new ProgramHost(invokePath ?? "", process.env);
setHostTransport(host);
try {
  const presets: Preset[] = [];
  await loadWorkflowPresets(presets, { folders: [folder ?? ""] }, () => undefined);
  const preset = presets[0]!;
  const copy = structuredClone(preset.workflow);
  const overrides = { ...defaultOverrides(), seedMode: "fixed" as const, seed: Number(seed) };
  await patchWorkflow(
    copy,
    { preset, prompt: prompt ?? "", format: "1:1", length: "Default", film: "", overrides },
    "",
    new Map(),
    [],
  );
  process.stdout.write(
    JSON.stringify({ preset: preset.name, size: preset.sizes["1:1"], prompt: await toApiPrompt(copy) }) + "\n",
  );
} finally {
  await host.close();
}
