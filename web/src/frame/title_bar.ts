// The window's own title bar: the bar is the drag region, a double click toggles maximise, and the
// three buttons ask the window to minimise, maximise or close (the program may hide it instead).
import { appWindow } from "../host/bridge";
import { need } from "../ui/el";

export function wireTitleBar(): void {
  const bar = need("chrome");
  need("win-min").addEventListener("click", () => void appWindow.minimize());
  need("win-max").addEventListener("click", () => void appWindow.toggleMaximize());
  need("win-close").addEventListener("click", () => void appWindow.close());

  // The move starts with the first pointer move, not on press: a drag begun on press swallows the
  // second click of a double click.
  let armed = false;
  const onBar = (e: Event) => !(e.target instanceof Element && e.target.closest("button"));
  bar.addEventListener("pointerdown", (e) => {
    armed = e.button === 0 && onBar(e);
  });
  bar.addEventListener("pointermove", (e) => {
    if (!armed || (e.buttons & 1) === 0) return;
    armed = false;
    void appWindow.startDragging();
  });
  bar.addEventListener("pointerup", () => {
    armed = false;
  });
  bar.addEventListener("dblclick", (e) => {
    if (onBar(e)) void appWindow.toggleMaximize();
  });
}
