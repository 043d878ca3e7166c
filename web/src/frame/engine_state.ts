// The engine indicator of the studio foot. Other parts write the state text; the pill follows it.
import { pageState } from "../core/page_state";
import { nativeEngineLost, nativeEngineStarted, watchNativeEngineLost } from "../engines/native/engine_lost";
import { standaloneMode } from "../presets/presets_config";
import { need } from "../ui/el";

export type EngineStyle = "busy" | "off" | "";

const STOPPED = "Stopped";
// The standalone engine starts with the first job that needs it; until then it is not ready, only idle.
const IDLE = "Idle";

export function setEngineState(text: string, style: EngineStyle = ""): void {
  // A page that ends its work says "Ready"; an engine lost during that work is not. The ComfyUI
  // watchdog's word stands until it finds the engine back; a lost standalone engine reads stopped.
  if (text === "Ready" && pageState.engineDown) return;
  const state = need("engine-state");
  const stopped = text === "Ready" && nativeEngineLost();
  const idle = text === "Ready" && standaloneMode() && !nativeEngineStarted();
  state.textContent = stopped ? STOPPED : idle ? IDLE : text;
  state.className = stopped ? "off" : style;
}

function mirror(): void {
  const style = need("engine-state").className;
  need("chrome-engine").dataset.state = style.includes("off") ? "off" : style.includes("busy") ? "busy" : "ok";
}

/** Keeps the pill in step with whatever changes the state element, and with the standalone engine's loss. */
export function wireEnginePill(): void {
  new MutationObserver(mirror).observe(need("engine-state"), {
    attributes: true,
    childList: true,
    characterData: true,
    subtree: true,
  });
  watchNativeEngineLost((lost) => {
    if (lost) setEngineState(STOPPED, "off");
    else if (need("engine-state").textContent === STOPPED) setEngineState("Ready");
  });
  mirror();
}
