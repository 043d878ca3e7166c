// Puts the real page markup into the test document (its module script does not run here).
import { readFileSync } from "node:fs";
import { join } from "node:path";

// Vitest runs from the repository root.
const PAGE = join(process.cwd(), "web", "index.html");

export function loadPageMarkup(): void {
  const parsed = new DOMParser().parseFromString(readFileSync(PAGE, "utf8"), "text/html");
  document.body.replaceWith(document.importNode(parsed.body, true));
}
