// Page entry: the desktop shell's transport first, then the interface.
import { invoke, setHostTransport } from "./host/bridge";
import { installedShellTransport } from "./host/shell_transport";
import { startInterface } from "./start_interface";

setHostTransport(installedShellTransport());

window.addEventListener("load", () => {
  invoke("applog", { line: "splash page loaded" }).catch(() => undefined);
});

void startInterface();
