// The model-folder chooser of the start screen, with the first-run setup mounted above it.
import { errorText } from "../core/error_text";
import { pageHooks } from "../core/page_hooks";
import { invoke } from "../host/bridge";
import { need } from "../ui/el";
import { onPress } from "../ui/press_guard";
import { setHint } from "./splash";

let rerun: () => Promise<void> = async () => undefined;

export function showRootPick(boot: () => Promise<void>): void {
  rerun = boot;
  const pick = need("root-pick");
  pick.hidden = false;
  pageHooks.mountSetup(need("setup-host"), () => {
    pick.hidden = true;
    void rerun();
  });
  setHint("");
}

async function useFolder(): Promise<void> {
  const message = need("root-msg");
  try {
    const chosen = await invoke("set_root", { path: need<HTMLInputElement>("root-path").value });
    message.textContent = `Using ${chosen}`;
    need("root-pick").hidden = true;
    await rerun();
  } catch (e) {
    message.textContent = errorText(e);
  }
}

/** One start-up at a time: a press while the folder is being set and the studio starts again does nothing. */
export function wireRootPick(): void {
  const guard = onPress(need("root-use"), useFolder);
  need("root-path").addEventListener("keydown", (e) => {
    if (e.key !== "Enter" || e.isComposing) return;
    e.preventDefault();
    guard.press(useFolder, e);
  });
}
