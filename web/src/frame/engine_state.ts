// The engine indicator of the studio foot. Other parts write the state text; the pill follows it.
import { need } from "../ui/el";

export type EngineStyle = "busy" | "off" | "";

export function setEngineState(text: string, style: EngineStyle = ""): void {
  const state = need("engine-state");
  state.textContent = text;
  state.className = style;
}

function mirror(): void {
  const style = need("engine-state").className;
  need("chrome-engine").dataset.state = style.includes("off") ? "off" : style.includes("busy") ? "busy" : "ok";
}

/** Keeps the pill in step with whatever changes the state element. */
export function wireEnginePill(): void {
  new MutationObserver(mirror).observe(need("engine-state"), {
    attributes: true,
    childList: true,
    characterData: true,
    subtree: true,
  });
  mirror();
}
