import "@fontsource/montserrat/400.css";
import { invoke, setHostTransport } from "./host/bridge";
import { installedShellTransport } from "./host/shell_transport";

setHostTransport(installedShellTransport());

const app = document.getElementById("app");
if (app) app.textContent = "Zorv.Ai";

window.addEventListener("load", () => {
  invoke("applog", { line: "splash page loaded" }).catch(() => undefined);
});
