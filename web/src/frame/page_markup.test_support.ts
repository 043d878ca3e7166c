// Puts the real page markup, each page's part included, into the test document (its module script does
// not run here).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { includeMarkup } from "../../build/include_markup";

// Vitest runs from the repository root.
const WEB = join(process.cwd(), "web");

export function loadPageMarkup(): void {
  const html = includeMarkup(readFileSync(join(WEB, "index.html"), "utf8"), WEB);
  const parsed = new DOMParser().parseFromString(html, "text/html");
  document.body.replaceWith(document.importNode(parsed.body, true));
}
