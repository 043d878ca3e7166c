// Project and storyboard names as folder names: "My Film: Part 2" gives "My_Film_Part_2".
export function safeFolderName(text: string): string {
  return text
    .trim()
    .replace(/[^A-Za-z0-9_\- ]/g, "")
    .replace(/ +/g, "_")
    .slice(0, 60);
}

/** A storyboard run's name in its shots' folder and its joined film alike. */
export function storyboardFileName(name: string): string {
  return safeFolderName(name) || "Sequence";
}
