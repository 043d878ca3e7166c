// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { LibraryEntry } from "../../core/library_listing";
import { fillChoices } from "../../ui/choices";
import { NO_FILES, NO_LISTING, sourceChoices } from "./audio_sources";

const entry = (name: string, subfolder = ""): LibraryEntry => ({ name, subfolder, modified: 0, size: 1 });

describe("the audio page's source lists", () => {
  it.each<[string, LibraryEntry[] | undefined, string[]]>([
    ["a note when the folder could not be listed", undefined, [NO_LISTING]],
    ["a note when nothing lies at the top of the folder", [entry("deep.wav", "takes")], [NO_FILES]],
    [
      "the top-level files in the order answered, newest first",
      [entry("new.wav"), entry("deep.mp4", "p"), entry("clip.MOV"), entry("old.flac")],
      ["new.wav", "clip.MOV", "old.flac"],
    ],
    ["a name's bytes that are not UTF-8 as they read", [entry("take\uFDD0E9.wav")], ["take\\xE9.wav"]],
  ])("offers %s", (_name, listing, labels) => {
    expect(sourceChoices(listing).map((c) => c.label)).toEqual(labels);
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
