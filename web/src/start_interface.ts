// Builds the interface once the markup is there and starts the studio.
import "@fontsource/montserrat/400.css";
import "@fontsource/montserrat/600.css";
import "./styles/tokens.css";
import "./styles/base.css";
import "./styles/frame.css";
import "./styles/pages.css";
import "./styles/splash.css";
import "./styles/queue.css";
import "./styles/prompt_history.css";
import "./styles/fusion.css";
import "./styles/tool_pages.css";
import "./styles/setup.css";
import "./styles/account.css";
import "./styles/generate.css";
import "./styles/presets.css";
import "./styles/mask.css";
import "./styles/editor.css";
import "./styles/dialogs.css";
import "./styles/library.css";
import "./styles/settings.css";
import "./styles/studio_tools.css";
import "./styles/storyboard.css";
import "./styles/live_preview.css";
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
