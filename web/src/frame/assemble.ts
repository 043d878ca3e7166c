// Wires the frame that the page markup already holds: title bar, navigation, marks, indicators.
import { need } from "../ui/el";
import { wirePalette } from "./command_palette";
import { wireEnginePill } from "./engine_state";
import { wireInterfaceLevel } from "./interface_level";
import { wireNavigation } from "./navigation";
import { wirePageMarks } from "./page_marks";
import { wireShortcuts } from "./shortcuts";
import { wireSideBar } from "./side_bar";
import { hideComfyOnlyControls } from "./standalone_controls";
import { wireTitleBar } from "./title_bar";
import { wireWorkspaces } from "./workspaces";

/** The palette button asks for the palette the way the keyboard does. */
function wirePaletteButton(): void {
  need("chrome-palette").addEventListener("click", () => {
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "k", code: "KeyK", ctrlKey: true, bubbles: true }));
  });
}

export function assembleFrame(): void {
  wireTitleBar();
  wireNavigation();
  wirePageMarks();
  wireEnginePill();
  wirePaletteButton();
  hideComfyOnlyControls();
  wireInterfaceLevel();
  wirePalette();
  wireSideBar();
  wireWorkspaces();
  wireShortcuts();
}
