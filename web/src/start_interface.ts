// Builds the interface once the markup is there and starts the studio.
import "@fontsource/montserrat/400.css";
import "@fontsource/montserrat/600.css";
// Style sheets in cascade order (a later sheet wins a tie): the shared ones in styles/, a page's in its folder.
import "./styles/tokens.css";
import "./styles/base.css";
import "./styles/frame.css";
import "./styles/pages.css";
import "./styles/splash.css";
import "./pages/queue/queue.css";
import "./pages/generate/prompt_history.css";
import "./pages/fusion/fusion.css";
import "./styles/tool_pages.css";
import "./pages/setup/setup.css";
import "./pages/settings/account_line.css";
import "./pages/generate/generate.css";
import "./pages/presets/presets.css";
import "./styles/mask.css";
import "./pages/editor/editor.css";
import "./styles/dialogs.css";
import "./pages/library/library.css";
import "./pages/settings/settings.css";
import "./styles/studio_tools.css";
import "./pages/storyboard/storyboard.css";
import "./pages/live/live.css";
import { bootStudio } from "./boot/boot_studio";
import { wireRootPick } from "./boot/root_pick";
import { wireSplashButtons } from "./boot/splash_buttons";
import { startWatchdog } from "./boot/watchdog";
import { installErrorHooks } from "./core/error_hooks";
import { assembleFrame } from "./frame/assemble";
import { wirePages } from "./pages/wire_pages";

export function startInterface(): Promise<void> {
  installErrorHooks(window);
  assembleFrame();
  wirePages();
  wireSplashButtons();
  wireRootPick();
  startWatchdog();
  return bootStudio();
}
