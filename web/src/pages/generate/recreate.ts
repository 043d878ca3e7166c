// "Recreate": a render's recipe, handed over from the Library's lightbox, puts that render's preset,
// prompt, choices, seed and source selection back on the Generate page.
import { providerRow } from "../../jobs/providers";
import { showPage } from "../../frame/navigation";
import { presetList } from "../../presets/preset_list";
import { presetOverrides } from "../../presets/preset_overrides";
import type { Preset } from "../../presets/preset_types";
import type { RecipeSidecar } from "../../jobs/recipe_sidecar";
import { need } from "../../ui/el";
import { showError } from "./feedback";
import { applyLook, chooseIfOffered } from "./looks_panel";
import { showProject } from "./project_field";
import { useRecreate } from "../../jobs/recreate_request";

function installedPreset(r: RecipeSidecar): Preset | undefined {
  return presetList.find((p) => p.id === r.preset.id) ?? presetList.find((p) => p.name === r.preset.file);
}

/** False when the render's preset is no longer installed. */
async function recreate(recipe: RecipeSidecar): Promise<boolean> {
  const preset = installedPreset(recipe);
  if (!preset) return false;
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
  source.value = providerRow(recipe.provider).id;
  source.dispatchEvent(new Event("change"));
  if (recipe.cloudModel !== undefined) chooseIfOffered("cloud-video-model", recipe.cloudModel);
  if (recipe.cloudDuration !== undefined) chooseIfOffered("cloud-video-seconds", String(recipe.cloudDuration));
  if (recipe.project !== "") showProject(recipe.project);

  showPage("generate");
  if (preset.fields.image) {
    showError(
      recipe.source
        ? `Settings restored with the same seed. Drop the original source image (${recipe.source}) and press Generate.`
        : "Settings restored with the same seed. Drop the source image and press Generate.",
    );
  }
  return true;
}

export function wireRecreate(): void {
  useRecreate(recreate);
}
