// Puts each page's markup into index.html: a line `<!-- include src/pages/x/x.html -->` becomes that
// file, indented like the line, so the page is written in its own folder and served as one document.
import { readFileSync } from "node:fs";
import { join } from "node:path";

const INCLUDE = /^([ \t]*)<!-- include (\S+) -->$/gm;

/** `html` with every include line replaced by its file (relative to `dir`, the folder of index.html). */
export function includeMarkup(html: string, dir: string): string {
  return html.replace(INCLUDE, (_line, indent: string, file: string) =>
    readFileSync(join(dir, file), "utf8")
      .replace(/\n$/, "")
      .split("\n")
      .map((line) => (line === "" ? line : indent + line))
      .join("\n"),
  );
}
