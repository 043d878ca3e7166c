// A desktop notification, as a courtesy: a desktop without a notification service changes nothing.
import { notify } from "../host/bridge";

export const APP_TITLE = "Tolvane";

export function notifyDesktop(title: string, body: string): void {
  try {
    notify(title, body);
  } catch {
    // notifications are a courtesy
  }
}
