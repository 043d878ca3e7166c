// The audio page's four tools without the page: what stops each before a job, the fields its job
// sends, its busy text and what it reports when done.

import { shownName } from "../../core/path_name";

/** The engine's task of each tool. */
export type AudioTask = "speak" | "transcribe" | "synth" | "enhance";

/** The controls' values when a button is pressed; a typed number is its field's last readable value. */
export interface AudioInputs {
  script: string;
  voice: string;
  speed: number;
  transcribeSource: string;
  language: string;
  kind: string;
  freq: number;
  seconds: number;
  cleanSource: string;
  gainDb: number;
  highpass: number;
  lowpass: number;
  denoise: boolean;
  eqLow: number;
  eqMid: number;
  eqHigh: number;
  normalize: boolean;
}

export type AudioFields = Record<string, unknown>;

/** The inputs typed as numbers; the others are sliders, lists and texts. */
export type TypedAudioNumber = "freq" | "seconds" | "gainDb" | "highpass" | "lowpass";

interface AudioTool {
  busy: string;
  /** The typed numbers the job sends: one that does not hold what it shows stops the press. */
  typed: readonly TypedAudioNumber[];
  /** The job's fields, or the check message when the input is not usable. */
  fields(inputs: AudioInputs): AudioFields | string;
  /** A sound result is played (`start`) or only loaded; a transcript is shown as text. */
  result: { sound: true; start: boolean } | { sound: false };
}

export const AUDIO_TASKS: readonly AudioTask[] = ["speak", "transcribe", "synth", "enhance"];

export const AUDIO_TOOLS: Readonly<Record<AudioTask, AudioTool>> = {
  speak: {
    busy: "Rendering…",
    typed: [],
    fields: ({ script, voice, speed }) => {
      const prompt = script.trim();
      return prompt ? { prompt, voice, speed } : "Write a script first.";
    },
    result: { sound: true, start: true },
  },
  transcribe: {
    busy: "Transcribing…",
    typed: [],
    fields: ({ transcribeSource: source, language }) => {
      if (!source) return "Pick a file.";
      const trimmed = language.trim();
      return trimmed ? { source, language: trimmed } : { source };
    },
    result: { sound: false },
  },
  synth: {
    busy: "Generating…",
    typed: ["freq", "seconds"],
    fields: ({ kind, freq, seconds }) => ({ kind, freq, seconds }),
    result: { sound: true, start: true },
  },
  enhance: {
    busy: "Processing…",
    typed: ["gainDb", "highpass", "lowpass"],
    fields: (i) => {
      if (!i.cleanSource) return "Pick a file.";
      return {
        source: i.cleanSource,
        gain_db: i.gainDb,
        highpass: i.highpass,
        lowpass: i.lowpass,
        denoise: i.denoise,
        eq_low: i.eqLow,
        eq_mid: i.eqMid,
        eq_high: i.eqHigh,
        normalize: i.normalize,
      };
    },
    result: { sound: true, start: false },
  },
};

/** A sound tool names the file it plays; a transcript names every file it saved. */
export function savedText(task: AudioTask, files: readonly string[]): string {
  const shown = files.map(shownName);
  return `Saved ${AUDIO_TOOLS[task].result.sound ? shown[0] : shown.join(", ")}`;
}
