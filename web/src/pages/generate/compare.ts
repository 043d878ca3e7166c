// The compare slider over the result: the job's source image left of the divider, the result right of it.
import type { JobFile } from "../../jobs/render_job";
import { need } from "../../ui/el";

let sourceUrl: string | null = null;

const range = () => need<HTMLInputElement>("cmp-range");
const overlay = () => [need("cmp-img"), need("cmp-line"), range()];

function place(): void {
  const v = Math.max(0, Math.min(100, Number(range().value) || 0));
  need("cmp-img").style.clipPath = `inset(0 ${100 - v}% 0 0)`;
  need("cmp-line").style.left = `${v}%`;
}

function setOn(on: boolean): void {
  need("btn-compare").classList.toggle("active", on);
  need("btn-compare").setAttribute("aria-pressed", String(on));
  for (const e of overlay()) e.hidden = !on;
  if (on) place();
}

const isImage = (file: JobFile | null): file is JobFile & Blob =>
  file instanceof Blob && file.type.startsWith("image/");

/** The source of the result now shown; only an image source can be compared. */
export function setCompareSource(file: JobFile | null): void {
  if (sourceUrl) URL.revokeObjectURL(sourceUrl);
  sourceUrl = isImage(file) ? URL.createObjectURL(file) : null;
  const image = need<HTMLImageElement>("cmp-img");
  need<HTMLButtonElement>("btn-compare").disabled = sourceUrl === null;
  if (sourceUrl) image.src = sourceUrl;
  else {
    setOn(false);
    image.removeAttribute("src");
  }
}

export function wireCompare(): void {
  need("btn-compare").addEventListener("click", () => setOn(need("cmp-img").hidden));
  range().addEventListener("input", place);
}
