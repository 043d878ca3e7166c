// Start-up's one step into the native side: the desktop shell's transport, when the page runs in it.
import { setHostTransport } from "./bridge";
import { installedShellTransport } from "./shell_transport";

export function connectShell(): void {
  setHostTransport(installedShellTransport());
}
