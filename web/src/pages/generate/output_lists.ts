// The Format, Length and Film look lists.
import type { PresetsConfig } from "../../presets/presets_config";
import { el, need } from "../../ui/el";
import { updateRunMeta } from "./run_meta";
import { filmText } from "../../presets/preset_texts";

export const FORMATS = ["Default", "16:9", "9:16", "1:1", "4:5", "2.39:1"];
export const LENGTHS = ["Default", "3 s", "5 s", "8 s", "10 s"];

function fill(id: string, entries: readonly string[], text: (v: string) => string = (v) => v): void {
  const list = need<HTMLSelectElement>(id);
  const before = list.value;
  list.replaceChildren(...entries.map((v) => el("option", { value: v }, [text(v)])));
  if (entries.includes(before)) list.value = before;
}

export function fillFormatLengthFilm(config: PresetsConfig): void {
  fill("format", FORMATS);
  fill("length", LENGTHS);
  fill(
    "film",
    (config.films ?? []).filter((f) => typeof f === "string"),
    filmText,
  );
}

export function wireOutputLists(): void {
  for (const id of ["format", "length", "film"]) need(id).addEventListener("change", updateRunMeta);
}
