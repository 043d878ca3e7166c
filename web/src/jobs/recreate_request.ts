// "Recreate" in the Library's lightbox hands a render's recipe to the Generate page, which puts that
// render's settings back on its controls.
import type { RecipeSidecar } from "./recipe_sidecar";

/** False when the recipe's preset is no longer installed. */
type Recreate = (recipe: RecipeSidecar) => Promise<boolean>;

let recreate: Recreate = () => Promise.resolve(false);

export function useRecreate(next: Recreate): void {
  recreate = next;
}

export function recreateRender(recipe: RecipeSidecar): Promise<boolean> {
  return recreate(recipe);
}
