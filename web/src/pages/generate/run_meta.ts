// The run summary under the batch controls: what a press would render, and a warning when it cannot.
import { incompleteModelsOf } from "../../jobs/model_scan";
import { el, need } from "../../ui/el";
import { runMetaParts } from "../../presets/preset_texts";
import { currentPreset } from "../../presets/current_preset";

export function updateRunMeta(): void {
  const p = currentPreset();
  const meta = need("run-meta");
  if (!p) return meta.replaceChildren();
  const parts = runMetaParts(p, need<HTMLSelectElement>("format").value, need<HTMLSelectElement>("length").value);
  const lines: (Node | string)[] = [el("strong", {}, [p.label]), ...parts.map((part) => `, ${part}`)];
  const incomplete = incompleteModelsOf(p);
  if (incomplete.length > 0) {
    const names = incomplete.map((m) => m.name).join(", ");
    lines.push(el("div", { class: "bad" }, [`Model file incomplete: ${names}. Finish its download before rendering.`]));
  }
  meta.replaceChildren(...lines);
}
