// The program's file dialog. It is a window of its own: when it closes the window manager gives the
// studio's window back its focus, and a screen reader is put on the web view itself, a place without a
// name. So the control that had the keyboard takes it again once the window has it, and is read out.
import { invoke, type CommandAnswer, type CommandArgs } from "../host/bridge";

export async function pickFiles(args: CommandArgs<"editor_pick">): Promise<CommandAnswer<"editor_pick">> {
  // The export runs this from below the pages, where tests have no document.
  const control = typeof document === "undefined" ? null : document.activeElement;
  try {
    return await invoke("editor_pick", args);
  } finally {
    if (control && control !== document.body && "focus" in control) giveKeyboardBack(control as HTMLElement);
  }
}

function giveKeyboardBack(control: HTMLElement): void {
  const again = () => {
    // A control the dialog's answer hid or removed keeps nothing; the page puts the keyboard elsewhere.
    if (!control.isConnected || document.activeElement !== control) return;
    control.blur();
    control.focus({ preventScroll: true });
  };
  if (document.hasFocus()) again();
  else window.addEventListener("focus", again, { once: true });
}
