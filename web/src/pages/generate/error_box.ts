// The Generate page's error box: one message at a time, shown until the next one or a fresh start.
import { need } from "../../ui/el";

export function showError(message: string): void {
  const box = need("error");
  box.textContent = message;
  box.hidden = false;
}

export function hideError(): void {
  const box = need("error");
  box.textContent = "";
  box.hidden = true;
}
