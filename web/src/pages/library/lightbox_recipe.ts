// The recipe of the file in the lightbox, and "Recreate", which hands that render's recipe to the
// Generate page.
import { errorText } from "../../core/error_text";
import { logLine } from "../../core/app_log";
import { readRecipe, recreateRefusal } from "../../jobs/read_recipe";
import type { RecipeSidecar } from "../../jobs/recipe_sidecar";
import { recreateRender } from "../../jobs/recreate_request";
import { need } from "../../ui/el";
import { closeLightbox, onLightboxShown, setLightboxLine } from "./lightbox";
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
    const reason = errorText(e);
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

async function recreate(): Promise<void> {
  const recipe = held;
  if (!recipe) return;
  const refusal = recreateRefusal(recipe);
  if (refusal) return setLightboxLine(refusal);
  if (await recreateRender(recipe)) closeLightbox();
  else setLightboxLine("That preset is no longer installed.");
}

export function wireLightboxRecipe(): void {
  onLightboxShown((path) => void showRecipe(path));
  need("lb-recreate").addEventListener("click", () => void recreate());
}
