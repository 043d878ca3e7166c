// The audio page's elements, each found once when the page is wired, and the controls' values read
// from them as a job sends them.
import { numberOf } from "../../ui/choices";
import { need } from "../../ui/el";
import { markupNumberField, type NumberField } from "../../ui/number_field";
import type { AudioInputs, AudioTask, TypedAudioNumber } from "./audio_tools";

export interface ToolControls {
  button: HTMLButtonElement;
  message: HTMLElement;
  /** Absent for the transcriber, whose result is text. */
  player?: HTMLAudioElement;
}

export interface FairlightView {
  section: HTMLElement;
  /** The transcriber's and the clean-up's source lists, always filled alike. */
  sources: readonly HTMLSelectElement[];
  refresh: HTMLButtonElement;
  transcript: HTMLTextAreaElement;
  tools: Readonly<Record<AudioTask, ToolControls>>;
  /** Each slider beside the element that shows its value. */
  sliders: readonly (readonly [HTMLInputElement, HTMLElement])[];
  numbers: Readonly<Record<TypedAudioNumber, NumberField>>;
  read(): AudioInputs;
}

const input = (id: string) => need<HTMLInputElement>(id);
const select = (id: string) => need<HTMLSelectElement>(id);

function controls(button: string, message: string, player?: string): ToolControls {
  const found = { button: need<HTMLButtonElement>(button), message: need(message) };
  return player === undefined ? found : { ...found, player: need<HTMLAudioElement>(player) };
}

export function findFairlightView(): FairlightView {
  const script = need<HTMLTextAreaElement>("fl-text");
  const voice = select("fl-voice");
  const speed = input("fl-speed");
  const transcribeSource = select("fl-src");
  const language = input("fl-lang");
  const kind = select("fl-kind");
  const numbers = {
    freq: markupNumberField("fl-freq", { min: 20, max: 20000 }, "Pitch"),
    seconds: markupNumberField("fl-sec", { min: 0.1, max: 60 }, "Seconds"),
    gainDb: markupNumberField("fl-gain", { min: -30, max: 30 }, "Gain"),
    highpass: markupNumberField("fl-hp", { min: 0, max: 2000 }, "High-pass"),
    lowpass: markupNumberField("fl-lp", { min: 0, max: 22000 }, "Low-pass"),
  };
  const typed = (name: TypedAudioNumber) => numbers[name].value ?? 0;
  const cleanSource = select("fl-esrc");
  const eqLow = input("fl-eql");
  const eqMid = input("fl-eqm");
  const eqHigh = input("fl-eqh");
  const denoise = input("fl-dn");
  const normalize = input("fl-norm");
  return {
    section: need("fairlight"),
    sources: [transcribeSource, cleanSource],
    refresh: need<HTMLButtonElement>("fl-refresh"),
    transcript: need<HTMLTextAreaElement>("fl-out"),
    tools: {
      speak: controls("fl-speak", "fl-speak-msg", "fl-play"),
      transcribe: controls("fl-go", "fl-go-msg"),
      synth: controls("fl-synth", "fl-synth-msg", "fl-splay"),
      enhance: controls("fl-enh", "fl-enh-msg", "fl-eplay"),
    },
    sliders: [speed, eqLow, eqMid, eqHigh].map((s) => [s, need(`${s.id}-v`)] as const),
    numbers,
    read: () => ({
      script: script.value,
      voice: voice.value,
      speed: numberOf(speed),
      transcribeSource: transcribeSource.value,
      language: language.value,
      kind: kind.value,
      freq: typed("freq"),
      seconds: typed("seconds"),
      cleanSource: cleanSource.value,
      gainDb: typed("gainDb"),
      highpass: typed("highpass"),
      lowpass: typed("lowpass"),
      denoise: denoise.checked,
      eqLow: numberOf(eqLow),
      eqMid: numberOf(eqMid),
      eqHigh: numberOf(eqHigh),
      normalize: normalize.checked,
    }),
  };
}
