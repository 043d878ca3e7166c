// What the audio page's buttons and its showing do: fill the source lists from the program's sound
// listing, and run a tool's job on the Zorv Engine, reporting in the tool's own message line.
import { engineFailure } from "../../core/engine_failure";
import { listSoundFiles } from "../../core/library_listing";
import { announceOutput } from "../../core/output_event";
import { outputFilePath, outputUrl } from "../../engines/comfy/output_url";
import { runNativeAudio, type AudioResult } from "../../engines/native/tools";
import { fillChoices } from "../../ui/choices";
import { numbersProblem } from "../../ui/number_field";
import { sourceChoices } from "./audio_sources";
import { AUDIO_TOOLS, savedText, type AudioTask } from "./audio_tools";
import type { FairlightState } from "./fairlight_state";
import type { FairlightView } from "./fairlight_view";
import { HostFailure } from "../../host/bridge";

export interface FairlightPage {
  view: FairlightView;
  state: FairlightState;
}

export async function fillSources({ view, state }: FairlightPage): Promise<void> {
  const current = state.sourceListing();
  const listing = await listSoundFiles().catch(() => undefined);
  if (!current()) return;
  const choices = sourceChoices(listing);
  for (const list of view.sources) fillChoices(list, choices, list.value);
}

function showButton({ view, state }: FairlightPage, task: AudioTask): void {
  view.tools[task].button.disabled = state.running.has(task);
}

/** A sound result is played or loaded, announced to the editor, and offered at the top of the sources. */
function showResult(page: FairlightPage, task: AudioTask, result: AudioResult): void {
  const { player, message } = page.view.tools[task];
  const tool = AUDIO_TOOLS[task];
  if (!tool.result.sound || !player) {
    page.view.transcript.value = result.caption;
    message.textContent = savedText(task, result.files);
    return;
  }
  const file = result.files[0];
  if (file === undefined) throw new HostFailure("Audio job failed", "engine_unreadable");
  player.src = outputUrl({ filename: file, subfolder: "", type: "output" });
  player.hidden = false;
  if (tool.result.start) void player.play().catch(() => undefined);
  message.textContent = savedText(task, result.files);
  announceOutput(outputFilePath(file));
  void fillSources(page);
}

export async function runTool(page: FairlightPage, task: AudioTask): Promise<void> {
  const { message } = page.view.tools[task];
  const problem = numbersProblem(AUDIO_TOOLS[task].typed.map((name) => page.view.numbers[name]));
  const fields = problem ?? AUDIO_TOOLS[task].fields(page.view.read());
  if (typeof fields === "string") {
    message.textContent = fields;
    return;
  }
  page.state.running.add(task);
  showButton(page, task);
  message.textContent = AUDIO_TOOLS[task].busy;
  try {
    const result = await runNativeAudio(task, fields, (p) => (message.textContent = p.message || p.status));
    showResult(page, task, result);
  } catch (e) {
    message.textContent = engineFailure("The audio job", e);
  } finally {
    page.state.running.delete(task);
    showButton(page, task);
  }
}
