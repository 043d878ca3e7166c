// What the command palette offers: the studio's actions that have a palette group and are enabled, read
// afresh each time it opens.
import type { PaletteCommand } from "./command_palette";
import { isEnabled, studioActions } from "./studio_actions";

export function paletteCommands(): PaletteCommand[] {
  return studioActions()
    .filter((a) => a.group !== undefined && isEnabled(a))
    .map((a) => ({ title: a.label, group: a.group ?? "", run: a.run }));
}
