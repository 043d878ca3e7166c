// The Settings button that queues the self-test.
import { runQueue } from "../../jobs/queue_runner";
import { appendJob } from "../../jobs/job_list";
import { selfTestJobs } from "../../jobs/self_test";
import { presetList } from "../../presets/preset_list";
import { standaloneMode } from "../../presets/presets_config";
import { need } from "../../ui/el";
import { presetsConfig } from "../../presets/presets_config";

export function queueSelfTest(): void {
  const config = presetsConfig();
  const jobs = selfTestJobs(presetList, config.featured ?? [], config.films ?? []);
  jobs.forEach(appendJob);
  need("smoke-info").textContent = `${jobs.length} smoke jobs queued — see Queue page.`;
  void runQueue();
}

export function wireSelfTest(): void {
  const button = need("smoke-run");
  // The self-test renders the featured workflow presets, which only the ComfyUI engine runs.
  if (standaloneMode()) button.closest<HTMLElement>(".settings-row")!.hidden = true;
  button.addEventListener("click", queueSelfTest);
}
