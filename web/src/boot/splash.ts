// The start screen's faces: progress, failure with its detail, and leaving it for the studio.
import { logLine } from "../core/app_log";
import { need } from "../ui/el";
import { arrive, stopArriving } from "./studio_arrival";

export function report(percent: number, text: string): void {
  need("splash-bar").style.width = `${percent}%`;
  need("splash-status").textContent = text;
  logLine(`splash ${percent} ${text}`);
}

export function setHint(text: string): void {
  need("splash-hint").textContent = text;
}

export function showSplash(): void {
  need("splash").hidden = false;
  stopArriving(need("app"));
  need("app").hidden = true;
}

export function showStudio(): void {
  need("splash").hidden = true;
  const app = need("app");
  if (app.hidden) arrive(app);
}

/** The last six lines of the detail, or a note that there is none. */
export function failureReason(detail: string): string {
  return detail === "" ? "No further detail in the engine log." : detail.split(/\r?\n/).slice(-6).join("\n");
}

export function showFailure(message: string, detail: string): void {
  const status = need("splash-status");
  status.classList.add("error");
  status.textContent = message;
  setHint("");
  const reason = need("splash-reason");
  reason.classList.remove("wide");
  reason.textContent = failureReason(detail);
  need("splash-fail").hidden = false;
}

export function hideFailure(): void {
  need("splash-fail").hidden = true;
  need("splash-status").classList.remove("error");
  need("splash-bar").style.width = "0%";
}
