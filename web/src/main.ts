// Page entry: the desktop shell's transport first, then the interface.
import { invoke } from "./host/bridge";
import { connectShell } from "./host/connect_shell";
import { startInterface } from "./start_interface";

connectShell();

window.addEventListener("load", () => {
  invoke("applog", { line: "splash page loaded" }).catch(() => undefined);
});

void startInterface();
