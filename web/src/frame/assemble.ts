// Wires the frame that the page markup already holds: title bar, navigation, marks, panels, indicators.
import { need } from "../ui/el";
import { wireEnginePill } from "./engine_state";
import { wireNavigation } from "./navigation";
import { wirePageMarks } from "./page_marks";
import { wirePanelFolding } from "./panels";
import { hideComfyOnlyControls } from "./standalone_controls";
import { wireTitleBar } from "./title_bar";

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
  wirePanelFolding();
  wireEnginePill();
  wirePaletteButton();
  hideComfyOnlyControls();
}
