// The one-line recipe under a file in the lightbox, built from text nodes.
import { formatClock } from "../../jobs/format_clock";
import type { RecipeSidecar } from "../../jobs/recipe_sidecar";
import { el, type Child } from "../../ui/el";
import { filmText } from "../../presets/preset_texts";

const PROMPT_SHOWN = 320;

export function recipeLine(r: RecipeSidecar): Child[] {
  const parts = [` · seed ${r.seed ?? "?"}`, ` · ${r.format}`, ` · ${r.length}`];
  if (r.film !== "") parts.push(` · ${filmText(r.film)}`);
  if (r.elapsed !== null && r.elapsed > 0) parts.push(` · ${formatClock(r.elapsed)}`);
  if (r.source) parts.push(` · source ${r.source}`);
  return [el("strong", {}, [r.preset.label]), parts.join(""), el("br"), r.prompt.slice(0, PROMPT_SHOWN)];
}
