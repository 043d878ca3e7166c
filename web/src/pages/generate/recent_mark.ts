// Which recent-renders tile is the file the result pane shows; kept so a redrawn strip marks it again.
import { need } from "../../ui/el";

let currentName = "";

export function isCurrentRender(name: string): boolean {
  return name === currentName;
}

export function markRecentTile(name: string): void {
  currentName = name;
  for (const tile of need("recent").querySelectorAll<HTMLElement>(".recent-tile"))
    tile.classList.toggle("current", tile.dataset.name === name);
}
