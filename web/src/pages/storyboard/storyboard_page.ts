// The Storyboard page: shots planned in order, each rendered as a queue job, joined into one clip at the end.
import { errorText } from "../../core/error_text";
import { pageHooks } from "../../core/page_hooks";
import { outputRoot } from "../../engines/comfy/output_url";
import { invoke, notify } from "../../host/bridge";
import { runQueue } from "../../jobs/queue_runner";
import { nextJobId, type RenderJob } from "../../jobs/render_job";
import { appendJob, listJobs } from "../../jobs/job_list";
import { presetList } from "../../presets/preset_list";
import { presetMode } from "../../presets/preset_mode";
import { presetOverrides } from "../../presets/preset_overrides";
import type { Preset } from "../../presets/preset_types";
import { standaloneMode, presetsConfig } from "../../presets/presets_config";
import { el, need } from "../../ui/el";
import { showMessage } from "../../ui/message_line";
import { pictureRefusal } from "../../ui/picture_file";
import { onPress } from "../../ui/press_guard";
import { storyboardFileName } from "../../presets/safe_folder_name";
import { chosenProject } from "../../recipes/projects";
import { drawShots, type ShotRowActions } from "./shot_rows";
import {
  bookShotJob,
  joinedItem,
  newShot,
  readyText,
  renderRefusal,
  shots,
  shotsToRender,
  startRun,
  takesImage,
  runStep,
  type JoinStep,
  type StoryboardShot,
} from "./storyboard_model";
import { registerQueueView, queueViews } from "../../jobs/queue_views";
import { currentPreset } from "../../presets/current_preset";

export const STANDALONE_REFUSAL =
  "Storyboards render on the ComfyUI engine, which the standalone Zorv Engine mode does not start. " +
  "Render the shots one by one on the Generate page instead.";

const status = (text: string) => showMessage(need("sb-status"), text);

function chosenPreset(): Preset | null {
  const id = need<HTMLSelectElement>("sb-preset").value;
  return presetList.find((p) => p.id === id) ?? currentPreset();
}

let pickingFor: StoryboardShot | null = null;
/** The shots of the boards whose film is being joined, by shot id: the run's name. */
const joining = new Map<number, string>();

const rowActions: ShotRowActions = {
  pickImage(shot) {
    pickingFor = shot;
    need<HTMLInputElement>("sb-file").click();
  },
  takeImage(shot, file) {
    void pictureRefusal(file).then((refusal) => {
      if (refusal) return status(refusal);
      if (shot.url !== "") URL.revokeObjectURL(shot.url);
      shot.file = file;
      shot.url = URL.createObjectURL(file);
      redrawShots();
    });
  },
  redraw: () => redrawShots(),
};

function redrawShots(): void {
  const preset = chosenPreset();
  drawShots(need("sb-shots"), preset !== null && takesImage(preset), rowActions);
}

function presetGroups(): HTMLOptGroupElement[] {
  const groups = new Map<string, HTMLOptGroupElement>();
  for (const p of presetList.filter((x) => !x.fields.still)) {
    let group = groups.get(p.folder);
    if (!group) {
      group = el("optgroup", { label: p.folder });
      groups.set(p.folder, group);
    }
    group.append(el("option", { value: p.id }, [`${p.label}  · ${presetMode(p).toLowerCase()}`]));
  }
  return [...groups.values()];
}

/** At the end of every start-up: the lists follow the new presets, the shots stay. */
export function initStoryboard(): Promise<void> {
  const presets = need<HTMLSelectElement>("sb-preset");
  presets.replaceChildren(...presetGroups());
  const current = currentPreset();
  if (current && !current.fields.still && presetList.includes(current)) presets.value = current.id;
  const format = need<HTMLSelectElement>("sb-format");
  const kept = format.value;
  const formats = [...need<HTMLSelectElement>("format").options].map((o) => el("option", { value: o.value }, [o.text]));
  format.replaceChildren(...formats);
  if (formats.some((o) => o.value === kept)) format.value = kept;
  if (shots.length === 0) shots.push(newShot(), newShot());
  redrawShots();
  // Said as the page opens, not after the user planned shots that cannot render here.
  const standalone = standaloneMode();
  need<HTMLButtonElement>("sb-render").disabled = standalone;
  presets.disabled = standalone;
  if (standalone) status(STANDALONE_REFUSAL);
  else if (need("sb-status").textContent === STANDALONE_REFUSAL) status("");
  return Promise.resolve();
}

function shotJob(preset: Preset, shot: StoryboardShot, board: NonNullable<RenderJob["board"]>): RenderJob {
  const prompt = shot.prompt.trim();
  return {
    id: nextJobId(),
    preset,
    prompt: prompt === "" ? (presetsConfig().defaultPrompt ?? "") : prompt,
    format: need<HTMLSelectElement>("sb-format").value || "Default",
    length: shot.length,
    film: need<HTMLSelectElement>("film").value,
    overrides: structuredClone(presetOverrides(preset)),
    file: shot.file,
    extras: new Map(),
    stills: [],
    status: "pending",
    project: chosenProject(),
    board,
  };
}

function renderStoryboard(): void {
  if (standaloneMode()) {
    status(STANDALONE_REFUSAL);
    return;
  }
  const preset = chosenPreset();
  const chosen = shotsToRender(shots);
  if (!preset) {
    status("The engine is still starting. Storyboards render once it is ready.");
    return;
  }
  const refusal = renderRefusal(preset, chosen);
  if (refusal) {
    status(refusal);
    return;
  }
  // A press while the board's film is being made would join the same shots into a second film.
  const joiningName = chosen.map((shot) => joining.get(shot.id)).find((name) => name !== undefined);
  if (joiningName !== undefined) {
    status(`"${joiningName}" is being joined into its film; wait for it before rendering again.`);
    return;
  }
  // A second press (a double click) would queue and bill the same shots again.
  if (
    chosen.some((shot) =>
      listJobs().some((j) => j.id === shot.jobId && (j.status === "pending" || j.status === "running")),
    )
  ) {
    status("These shots are already in the queue; wait for them to finish before rendering again.");
    return;
  }
  const { id, run } = startRun(need<HTMLInputElement>("sb-name").value, chosen, preset.name);
  // A shot that has its clip for what it asks keeps it: a render again renders only the others.
  const queued = chosen.filter((shot, index) => {
    if (run.paths[index] !== undefined) return false;
    shot.status = "queued";
    const job = shotJob(preset, shot, { id, index, total: run.total, name: run.name });
    shot.jobId = job.id;
    appendJob(job);
    return true;
  });
  redrawShots();
  if (queued.length === 0) {
    takeStep(runStep(id, run));
    return;
  }
  void runQueue();
  status(`${queued.length} shots queued for "${run.name}". They join into one clip when the last shot finishes.`);
}

function notifyDesktop(body: string): void {
  try {
    notify("Tolvane", body);
  } catch {
    // notifications are a courtesy
  }
}

/**
 * The queue's call for every finished or failed shot job. A shot lost with the engine fails alone: the
 * run's other shots wait in the queue for the engine to come back, as every pending job does.
 */
function joinStoryboard(job: RenderJob): void {
  takeStep(bookShotJob(job, outputRoot(), listJobs()));
}

function takeStep(step: JoinStep): void {
  if (step.kind === "none") return;
  redrawShots();
  status(step.status);
  if (step.kind !== "join") return;
  const { name, paths, shotIds } = step.run;
  for (const id of shotIds) joining.set(id, name);
  // A run joins only once every shot has its clip; the film carries the same safe name as its shots' folder.
  void invoke("concat_videos", { paths: paths.filter((p) => p !== undefined), name: storyboardFileName(name) })
    .then(
      async (path) => {
        const item = joinedItem(path);
        queueViews.showResult(item, null);
        status(readyText(name, item.filename));
        notifyDesktop(`Storyboard "${name}" is ready.`);
        await pageHooks.refreshLibrary();
      },
      (e: unknown) => status(`Join failed: ${errorText(e)}`),
    )
    .finally(() => {
      for (const id of shotIds) joining.delete(id);
    });
}

export function wireStoryboardPage(): void {
  registerQueueView({ shotEnded: joinStoryboard });
  const file = need<HTMLInputElement>("sb-file");
  file.addEventListener("change", () => {
    const picked = file.files?.[0];
    if (picked && pickingFor) rowActions.takeImage(pickingFor, picked);
    pickingFor = null;
    file.value = "";
  });
  need("sb-preset").addEventListener("change", redrawShots);
  need("sb-add").addEventListener("click", () => {
    shots.push(newShot());
    redrawShots();
  });
  onPress(need("sb-render"), renderStoryboard);
}
