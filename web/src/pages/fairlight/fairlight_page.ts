// The Fairlight page: voice-over, transcription, a tone and noise generator and clean-up, each one
// audio job of the Zorv Engine, run beside each other.
import { engineFailure } from "../../core/engine_failure";
import { listSoundFiles } from "../../core/library_listing";
import { announceOutput } from "../../core/output_event";
import { outputFilePath } from "../../engines/comfy/output_url";
import { outputUrl } from "../../engines/comfy/output_url";
import { runNativeAudio, type AudioResult } from "../../engines/native/tools";
import { fillChoices, latestOnly, mirrorSlider, numberOf, whenShown } from "../../ui/choices";
import { need } from "../../ui/el";
import { sourceChoices } from "./audio_sources";

interface Tool {
  button: string;
  message: string;
  busy: string;
  task: string;
  /** The job's fields, or the check message when the input is not usable. */
  fields(): Record<string, unknown> | string;
  done(result: AudioResult, message: HTMLElement): void;
}

const input = (id: string) => need<HTMLInputElement>(id);
const chosen = (id: string) => need<HTMLSelectElement>(id).value;

export function wireFairlightPage(): void {
  const section = need("fairlight");
  const request = latestOnly();
  const lists = [need<HTMLSelectElement>("fl-src"), need<HTMLSelectElement>("fl-esrc")];

  const fill = async () => {
    const current = request();
    const listing = await listSoundFiles().catch(() => undefined);
    if (!current()) return;
    const choices = sourceChoices(listing);
    for (const list of lists) fillChoices(list, choices, list.value);
  };

  /** Loads a result into its player; `start` plays it at once (a refused start is ignored). */
  const play = (playerId: string, file: string, start: boolean) => {
    const player = need<HTMLAudioElement>(playerId);
    player.src = outputUrl({ filename: file, subfolder: "", type: "output" });
    player.hidden = false;
    if (start) void player.play().catch(() => undefined);
  };

  /** A sound result: played, announced to the editor, and offered at the top of the sources. */
  const soundDone = (playerId: string, start: boolean) => (result: AudioResult, message: HTMLElement) => {
    const file = result.files[0];
    if (file === undefined) throw new Error("Audio job failed");
    play(playerId, file, start);
    message.textContent = `Saved ${file}`;
    announceOutput(outputFilePath(file));
    void fill();
  };

  const tools: Tool[] = [
    {
      button: "fl-speak",
      message: "fl-speak-msg",
      busy: "Rendering…",
      task: "speak",
      fields: () => {
        const script = need<HTMLTextAreaElement>("fl-text").value.trim();
        if (!script) return "Write a script first.";
        return { prompt: script, voice: chosen("fl-voice"), speed: numberOf(input("fl-speed")) };
      },
      done: soundDone("fl-play", true),
    },
    {
      button: "fl-go",
      message: "fl-go-msg",
      busy: "Transcribing…",
      task: "transcribe",
      fields: () => {
        const source = chosen("fl-src");
        if (!source) return "Pick a file.";
        const language = input("fl-lang").value.trim();
        return language ? { source, language } : { source };
      },
      done: (result, message) => {
        need<HTMLTextAreaElement>("fl-out").value = result.caption;
        message.textContent = `Saved ${result.files.join(", ")}`;
      },
    },
    {
      button: "fl-synth",
      message: "fl-synth-msg",
      busy: "Generating…",
      task: "synth",
      fields: () => ({
        kind: chosen("fl-kind"),
        freq: numberOf(input("fl-freq")),
        seconds: numberOf(input("fl-sec")),
      }),
      done: soundDone("fl-splay", true),
    },
    {
      button: "fl-enh",
      message: "fl-enh-msg",
      busy: "Processing…",
      task: "enhance",
      fields: () => {
        const source = chosen("fl-esrc");
        if (!source) return "Pick a file.";
        return {
          source,
          gain_db: numberOf(input("fl-gain")),
          highpass: numberOf(input("fl-hp")),
          lowpass: numberOf(input("fl-lp")),
          denoise: input("fl-dn").checked,
          eq_low: numberOf(input("fl-eql")),
          eq_mid: numberOf(input("fl-eqm")),
          eq_high: numberOf(input("fl-eqh")),
          normalize: input("fl-norm").checked,
        };
      },
      done: soundDone("fl-eplay", false),
    },
  ];

  for (const tool of tools) {
    const button = need<HTMLButtonElement>(tool.button);
    const message = need(tool.message);
    button.addEventListener("click", () => {
      const fields = tool.fields();
      if (typeof fields === "string") {
        message.textContent = fields;
        return;
      }
      button.disabled = true;
      message.textContent = tool.busy;
      runNativeAudio(tool.task, fields, (p) => (message.textContent = p.message || p.status))
        .then((result) => tool.done(result, message))
        .catch((e: unknown) => (message.textContent = engineFailure("The audio job", e)))
        .finally(() => (button.disabled = false));
    });
  }

  mirrorSlider(input("fl-speed"), need("fl-speed-v"));
  for (const id of ["fl-eql", "fl-eqm", "fl-eqh"]) mirrorSlider(input(id), need(`${id}-v`));
  need("fl-refresh").addEventListener("click", () => void fill());
  whenShown(section, () => void fill());
  void fill();
}
