// The Cut page: trim one clip between In and Out, or join two, as effect jobs of the Zorv Engine.
import { engineFailure } from "../../core/engine_failure";
import { hasExtension, listLibrary } from "../../core/library_listing";
import { announceOutput } from "../../core/output_event";
import { outputFilePath } from "../../engines/comfy/output_url";
import { outputUrl } from "../../engines/comfy/output_url";
import { runNativeFx } from "../../engines/native/tools";
import { fillChoices, latestOnly, whenShown, type Choice } from "../../ui/choices";
import { need } from "../../ui/el";
import { shownName } from "../../core/path_name";
import { markupNumberField, numbersProblem } from "../../ui/number_field";

const VIDEO = ["mp4", "mov", "mkv", "webm", "m4v"];

async function clipChoices(): Promise<Choice[]> {
  let names: string[] = [];
  try {
    names = (await listLibrary()).filter((e) => e.subfolder === "" && hasExtension(e.name, VIDEO)).map((e) => e.name);
  } catch {
    // no listing: nothing to offer
  }
  if (names.length === 0) return [{ label: "No videos in the output folder", value: "" }];
  return names.map((name) => ({ label: shownName(name), value: name }));
}

export function wireCutPage(): void {
  const section = need("cut");
  const source = need<HTMLSelectElement>("ct-src");
  const second = need<HTMLSelectElement>("ct-src2");
  const player = need<HTMLVideoElement>("ct-vid");
  const start = markupNumberField("ct-start", { min: 0 }, "In seconds");
  const end = markupNumberField("ct-end", { min: 0 }, "Out seconds");
  const request = latestOnly();

  const load = () => {
    if (source.value) {
      player.src = outputUrl({ filename: source.value, subfolder: "", type: "output" });
    } else {
      player.removeAttribute("src");
      player.load();
    }
  };

  const fill = async () => {
    const current = request();
    const choices = await clipChoices();
    if (!current()) return;
    fillChoices(source, choices, source.value);
    fillChoices(second, choices);
    load();
  };

  source.addEventListener("change", load);
  need("ct-refresh").addEventListener("click", () => void fill());
  whenShown(section, () => void fill());
  const at = () => Math.round(player.currentTime * 100) / 100;
  need("ct-in").addEventListener("click", () => start.set(at()));
  need("ct-out").addEventListener("click", () => end.set(at()));

  const trim = need<HTMLButtonElement>("ct-trim");
  const join = need<HTMLButtonElement>("ct-join");
  const trimMessage = need("ct-msg");
  const joinMessage = need("ct-jmsg");

  async function runJob(
    button: HTMLButtonElement,
    message: HTMLElement,
    task: "trim" | "join",
    params: Record<string, unknown>,
  ): Promise<void> {
    button.disabled = true;
    message.textContent = "Working…";
    try {
      const file = await runNativeFx(task, source.value, params, (p) => (message.textContent = p.message || p.status));
      message.textContent = `Saved ${shownName(file)}`;
      announceOutput(outputFilePath(file));
      await fill();
    } catch (e) {
      message.textContent = engineFailure(task === "trim" ? "The trim" : "The join", e);
    } finally {
      button.disabled = false;
    }
  }

  trim.addEventListener("click", () => {
    if (!source.value) {
      trimMessage.textContent = "Pick a video first.";
      return;
    }
    const problem = numbersProblem([start, end]);
    if (problem) trimMessage.textContent = problem;
    else void runJob(trim, trimMessage, "trim", { start: start.value ?? 0, end: end.value ?? 0 });
  });
  join.addEventListener("click", () => {
    if (!second.value) {
      joinMessage.textContent = "Pick a second video.";
      return;
    }
    if (!source.value) {
      joinMessage.textContent = "Pick a video first.";
      return;
    }
    void runJob(join, joinMessage, "join", { source2: second.value });
  });
}
