// Wires the frame that the page markup already holds: title bar, navigation, marks, indicators.
import { need } from "../ui/el";
import { wireKeyboardUse } from "../ui/keyboard_use";
import { wireDoubleClickGuard } from "../ui/press_guard";
import { controlsOnFirstLoad } from "../ui/media_controls";
import { drawFootHints, labelActionButton } from "./action_labels";
import { wireDataFolderNotice } from "./data_folder_notice";
import { wirePalette } from "./command_palette";
import { wireEnginePill } from "./engine_state";
import { wireInterfaceLevel } from "./interface_level";
import { wireNavigation } from "./navigation";
import { paletteCommands } from "./palette_commands";
import { wirePageMarks } from "./page_marks";
import { wireShortcuts } from "./shortcuts";
import { wireSideBar } from "./side_bar";
import { toolAction } from "./studio_actions";
import { wireTitleBar } from "./title_bar";
import { wireWorkspaces } from "./workspaces";

function wirePaletteButton(): void {
  const button = need("chrome-palette");
  labelActionButton(button, "palette");
  button.addEventListener("click", () => toolAction("palette").run());
}

export function assembleFrame(): void {
  wireTitleBar();
  wireDataFolderNotice();
  wireNavigation();
  wirePageMarks();
  wireEnginePill();
  wirePaletteButton();
  wireInterfaceLevel();
  wirePalette(paletteCommands);
  drawFootHints();
  wireSideBar();
  wireWorkspaces();
  wireShortcuts();
  wireKeyboardUse(document);
  wireDoubleClickGuard(document);
  controlsOnFirstLoad(document);
}
