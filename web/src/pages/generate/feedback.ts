// The Generate page's progress strip, error box, Cancel and Generate label.
import { setEngineState } from "../../frame/engine_state";
import { find } from "../../ui/el";
import { showMessage } from "../../ui/message_line";

const setText = (id: string, text: string) => {
  const node = find(id);
  if (node) node.textContent = text;
};

export function setProgress(percent: number, text: string, eta = ""): void {
  const bar = find("prog-bar");
  if (bar) bar.style.width = `${Math.max(0, Math.min(100, percent))}%`;
  setText("prog-text", text);
  setText("prog-eta", eta);
}

export function showError(text: string, engineWords = ""): void {
  const box = find("error");
  if (box) showMessage(box, text, engineWords);
}

export function hideError(): void {
  const box = find("error");
  if (box) box.hidden = true;
}

export function showCancel(shown: boolean): void {
  const button = find("cancel");
  if (button) button.hidden = !shown;
}

/** While a job runs, Generate only adds to the queue and the engine pill says so. */
export function setRunning(running: boolean): void {
  const button = find("generate");
  if (button) {
    const label = button.querySelector(".generate-label") ?? button;
    if (label === button) button.textContent = running ? "Add to queue" : "Generate";
    else label.textContent = running ? "Add to queue" : "Generate";
  }
  if (running) setEngineState("Rendering", "busy");
  else setEngineState("Ready");
}
