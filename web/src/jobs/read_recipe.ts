// Reading a render's recipe back. Sidecars are files on disk that anyone may have edited, so every
// field is checked before use: a recipe without its preset, prompt, format or length is none at all,
// and any other field of the wrong type counts as missing.
import { invoke } from "../host/bridge";
import { isProvider } from "./providers";
import type { RecipeSidecar } from "./recipe_sidecar";
import { isRecord } from "../core/is_record";

const textOr = <T>(v: unknown, fallback: T): string | T => (typeof v === "string" ? v : fallback);

/** Own entries whose values pass `keep`; a key such as "__proto__" stays a plain key. */
const entriesOf = <T>(v: unknown, keep: (x: unknown) => x is T): Record<string, T> =>
  Object.fromEntries(Object.entries(isRecord(v) ? v : {}).filter((e): e is [string, T] => keep(e[1])));

const isText = (x: unknown): x is string => typeof x === "string";

/** Advanced values are the controls' own kinds: a choice, a number or a switch. */
const isControlValue = (x: unknown): x is string | number | boolean =>
  typeof x === "string" || typeof x === "boolean" || (typeof x === "number" && Number.isFinite(x));

function seedOf(v: unknown): number | null {
  return typeof v === "number" && Number.isSafeInteger(v) && v >= 0 ? v : null;
}

function elapsedOf(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) && v >= 0 ? Math.round(v) : null;
}

/** The longest prompt the Generate page takes: pages of text, far below what stalls its field. */
export const MAX_PROMPT_CHARS = 20_000;

/** Why the recipe cannot be put back on the Generate page; null when it can. */
export function recreateRefusal(recipe: RecipeSidecar): string | null {
  if (recipe.prompt.length <= MAX_PROMPT_CHARS) return null;
  return (
    `This recipe's prompt is ${recipe.prompt.length.toLocaleString("en-US")} characters long, more than the ` +
    `${MAX_PROMPT_CHARS.toLocaleString("en-US")} the prompt field takes, so it cannot be recreated.`
  );
}

export function parseRecipe(text: string): RecipeSidecar | null {
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(v) || !isRecord(v.preset) || typeof v.preset.label !== "string") return null;
  if (typeof v.prompt !== "string" || typeof v.format !== "string" || typeof v.length !== "string") return null;
  const recipe: RecipeSidecar = {
    app: textOr(v.app, ""),
    created: textOr(v.created, ""),
    preset: { id: textOr(v.preset.id, ""), label: v.preset.label, file: textOr(v.preset.file, "") },
    prompt: v.prompt,
    negatives: entriesOf(v.negatives, isText),
    format: v.format,
    length: v.length,
    film: textOr(v.film, ""),
    seed: seedOf(v.seed),
    values: entriesOf(v.values, isControlValue),
    source: textOr(v.source, null),
    project: textOr(v.project, ""),
    elapsed: elapsedOf(v.elapsed),
  };
  if (isProvider(v.provider)) recipe.provider = v.provider;
  if (typeof v.cloudModel === "string") recipe.cloudModel = v.cloudModel;
  if (typeof v.cloudDuration === "number" && Number.isFinite(v.cloudDuration)) recipe.cloudDuration = v.cloudDuration;
  return recipe;
}

/**
 * The recipe kept beside the render at `path`, or null when there is none or it cannot be used;
 * a sidecar the program could not read (too large, unreadable) rejects with its reason.
 */
export async function readRecipe(path: string): Promise<RecipeSidecar | null> {
  const text: unknown = await invoke("read_sidecar", { path });
  return typeof text === "string" ? parseRecipe(text) : null;
}
