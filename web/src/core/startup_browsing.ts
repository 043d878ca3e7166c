// Whether the studio is shown while the engine still starts. Start-up sets it; the pages that show it
// (Generate's note and drop zone, the Presets cards) watch it and draw their own waiting state.
type Watcher = (browsing: boolean) => void;

let browsing = false;
const watchers: Watcher[] = [];

export function browsingWhileStarting(): boolean {
  return browsing;
}

export function setBrowsingWhileStarting(on: boolean): void {
  if (on === browsing) return;
  browsing = on;
  for (const watcher of watchers) watcher(on);
}

export function watchStartupBrowsing(watcher: Watcher): void {
  watchers.push(watcher);
}
