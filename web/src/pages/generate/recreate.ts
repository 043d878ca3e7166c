// The recipe of the file in the lightbox, and "Recreate", which puts that render's preset, prompt,
// choices, seed and source selection back on the Generate page.
import { logLine } from "../../core/app_log";
import { showPage } from "../../frame/navigation";
import { presetList } from "../../presets/preset_list";
import { presetOverrides } from "../../presets/preset_overrides";
import type { Preset } from "../../presets/preset_types";
import { readRecipe } from "../../jobs/read_recipe";
import type { RecipeSidecar } from "../../jobs/recipe_sidecar";
import { need } from "../../ui/el";
import { closeLightbox, onLightboxShown, setLightboxLine } from "../library/lightbox";
import { showError } from "./feedback";
import { applyLook, chooseIfOffered } from "./looks_panel";
import { showProject } from "./project_field";
import { recipeLine } from "./recipe_line";

let held: RecipeSidecar | null = null;
// The lightbox may move on to another file before a read answers; only the newest read may show.
let reading = 0;

export async function showRecipe(path: string): Promise<void> {
  const token = ++reading;
  held = null;
  const line = need("lb-recipe");
  const button = need("lb-recreate");
  line.hidden = true;
  button.hidden = true;
  if (path === "") return;
  let recipe: RecipeSidecar | null;
  try {
    recipe = await readRecipe(path);
  } catch (e) {
    if (token !== reading) return;
    const reason = e instanceof Error ? e.message : String(e);
    logLine(`recipe of ${path}: ${reason}`);
    line.textContent = reason;
    line.hidden = false;
    return;
  }
  if (token !== reading || !recipe) return;
  held = recipe;
  line.replaceChildren(...recipeLine(recipe));
  line.hidden = false;
  button.hidden = false;
}

function installedPreset(r: RecipeSidecar): Preset | undefined {
  return presetList.find((p) => p.id === r.preset.id) ?? presetList.find((p) => p.name === r.preset.file);
}

async function recreate(): Promise<void> {
  const recipe = held;
  if (!recipe) return;
  const preset = installedPreset(recipe);
  if (!preset) {
    setLightboxLine("That preset is no longer installed.");
    return;
  }
  const overrides = structuredClone(presetOverrides(preset));
  overrides.seedMode = recipe.seed === null ? "random" : "fixed";
  if (recipe.seed !== null) overrides.seed = recipe.seed;
  overrides.values = structuredClone(recipe.values);
  for (const n of preset.negatives) {
    if (Object.hasOwn(recipe.negatives, n.label)) overrides.negatives[String(n.id)] = recipe.negatives[n.label]!;
  }
  const { prompt, format, length, film } = recipe;
  await applyLook({ name: "recipe", presetId: preset.id, prompt, format, length, film, ov: overrides });

  const source = need<HTMLSelectElement>("generation-source");
  source.value = recipe.provider ?? "local";
  source.dispatchEvent(new Event("change"));
  if (recipe.cloudModel !== undefined) chooseIfOffered("cloud-video-model", recipe.cloudModel);
  if (recipe.cloudDuration !== undefined) chooseIfOffered("cloud-video-seconds", String(recipe.cloudDuration));
  if (recipe.project !== "") showProject(recipe.project);

  closeLightbox();
  showPage("generate");
  if (preset.fields.image) {
    showError(
      recipe.source
        ? `Settings restored with the same seed. Drop the original source image (${recipe.source}) and press Generate.`
        : "Settings restored with the same seed. Drop the source image and press Generate.",
    );
  }
}

export function wireRecreate(): void {
  onLightboxShown((path) => void showRecipe(path));
  need("lb-recreate").addEventListener("click", () => void recreate());
}
