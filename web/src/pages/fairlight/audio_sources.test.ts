// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { LibraryEntry } from "../../core/library_listing";
import { fillChoices } from "../../ui/choices";
import { NO_FILES, NO_LISTING, sourceChoices } from "./audio_sources";

const entry = (name: string, subfolder = ""): LibraryEntry => ({ name, subfolder, modified: 0, size: 1 });

describe("the audio page's source lists", () => {
  it.each<[string, string[], LibraryEntry[] | undefined, string[]]>([
    ["no listing and no results", [], undefined, [NO_LISTING]],
    ["a listing with nothing usable", [], [entry("a.png"), entry("b.mp4", "trip")], [NO_FILES]],
    ["the page's own results when the listing fails", ["tone.wav"], undefined, ["tone.wav"]],
    [
      "own results first, then top-level audio and video in listing order, each once",
      ["clean.wav", "tone.WAV"],
      [entry("clip.MOV"), entry("still.jpg"), entry("deep.mp4", "p"), entry("clean.wav"), entry("talk.webm")],
      ["clean.wav", "tone.WAV", "clip.MOV", "talk.webm"],
    ],
  ])("offers %s", (_name, own, listing, labels) => {
    expect(sourceChoices(own, listing).map((c) => c.label)).toEqual(labels);
  });

  it("keeps the user's choice while it is listed, and falls back to the first entry", () => {
    const select = document.createElement("select");
    const choices = (names: string[]) => names.map((n) => ({ label: n, value: n }));
    fillChoices(select, choices(["a.wav", "b.wav"]));
    expect(select.value).toBe("a.wav");
    select.value = "b.wav";
    fillChoices(select, choices(["new.wav", "a.wav", "b.wav"]), select.value);
    expect(select.value).toBe("b.wav");
    fillChoices(select, choices(["new.wav", "a.wav"]), select.value);
    expect(select.value).toBe("new.wav");
  });
});
