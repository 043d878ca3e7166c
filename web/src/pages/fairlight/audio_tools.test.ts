import { describe, expect, it } from "vitest";
import { AUDIO_TOOLS, savedText, type AudioInputs, type AudioTask } from "./audio_tools";

const inputs: AudioInputs = {
  script: "Hello there",
  voice: "af_heart",
  speed: 1,
  transcribeSource: "talk.wav",
  language: "",
  kind: "sine",
  freq: 440,
  seconds: 2,
  cleanSource: "talk.wav",
  gainDb: 0,
  highpass: 0,
  lowpass: 0,
  denoise: false,
  eqLow: 0,
  eqMid: 0,
  eqHigh: 0,
  normalize: true,
};

describe("the audio tools' jobs", () => {
  it.each<[string, AudioTask, Partial<AudioInputs>, unknown]>([
    ["a script of spaces stops the voice-over", "speak", { script: "   " }, "Write a script first."],
    [
      "the script is sent trimmed",
      "speak",
      { script: " Hi \n", speed: 1.25 },
      { prompt: "Hi", voice: "af_heart", speed: 1.25 },
    ],
    ["no file stops the transcriber", "transcribe", { transcribeSource: "" }, "Pick a file."],
    ["an empty language is left out", "transcribe", { language: "  " }, { source: "talk.wav" }],
    ["a language is sent trimmed", "transcribe", { language: " en " }, { source: "talk.wav", language: "en" }],
    [
      "numbers go as typed, out of bounds too",
      "synth",
      { freq: 30000, seconds: 0 },
      { kind: "sine", freq: 30000, seconds: 0 },
    ],
    ["no file stops the clean-up", "enhance", { cleanSource: "" }, "Pick a file."],
    [
      "the clean-up sends every setting",
      "enhance",
      { gainDb: -3.5, highpass: 80, denoise: true, eqHigh: -12 },
      {
        source: "talk.wav",
        gain_db: -3.5,
        highpass: 80,
        lowpass: 0,
        denoise: true,
        eq_low: 0,
        eq_mid: 0,
        eq_high: -12,
        normalize: true,
      },
    ],
  ])("%s", (_name, task, changed, expected) => {
    expect(AUDIO_TOOLS[task].fields({ ...inputs, ...changed })).toEqual(expected);
  });

  it("names the played file of a sound tool and every saved file of a transcript", () => {
    expect(savedText("synth", ["tone.wav"])).toBe("Saved tone.wav");
    expect(savedText("transcribe", ["talk.srt", "talk.txt"])).toBe("Saved talk.srt, talk.txt");
    expect(savedText("enhance", ["caf\uFDD0E9_clean.wav"])).toBe("Saved caf\\xE9_clean.wav");
  });
});
