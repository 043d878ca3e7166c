// The lightbox's export and result tools. Each acts on the file the lightbox shows and disables only its
// own button until its job ends; the outcome goes into the name line of whatever the lightbox shows then.
import { isolated } from "../../core/isolated_name";
import { lastPathPart, shownName } from "../../core/path_name";
import { engineFailure } from "../../core/engine_failure";
import { errorText } from "../../core/error_text";
import { APP_TITLE, notifyDesktop } from "../../core/notify_desktop";
import { pageHooks } from "../../core/page_hooks";
import { reviewBeforeExport } from "../../dialogs/review_dialog";
import { outputRoot, outputUrl } from "../../engines/comfy/output_url";
import { runNativePost, runNativeVision } from "../../engines/native/tools";
import { invoke } from "../../host/bridge";
import { need } from "../../ui/el";
import { openFillPanel } from "./fill_panel";
import { lightboxPath, setLightboxLine } from "./lightbox";
import { openModelViewer } from "./model_viewer";

/**
 * What the standalone engine is sent as a tool's source: the path below the output folder, which is the
 * bare file name for a render at its top. The engine checks that it stays inside the output folder.
 */
export function toolSource(path: string): string {
  const root = `${outputRoot()}/`;
  return path.startsWith(root) ? path.slice(root.length) : lastPathPart(path);
}

const selectNumber = (id: string): number => Number(need<HTMLSelectElement>(id).value);

/** Runs one tool job with its button disabled, then gives the button back its text. */
async function withButton(button: HTMLButtonElement, job: (source: string) => Promise<void>): Promise<void> {
  const source = toolSource(lightboxPath());
  if (!lastPathPart(source)) return;
  const text = button.textContent ?? "";
  button.disabled = true;
  try {
    await job(source);
  } finally {
    button.disabled = false;
    button.textContent = text;
  }
}

async function exportShown(button: HTMLButtonElement): Promise<void> {
  const path = lightboxPath();
  if (!(await reviewBeforeExport(shownName(lastPathPart(path)) || "this file"))) return;
  const codec = need<HTMLSelectElement>("exp-codec").value;
  const fps = selectNumber("exp-fps");
  const height = selectNumber("exp-size");
  button.disabled = true;
  button.textContent = "Exporting…";
  try {
    const exported = await invoke("export_video", { path, codec, fps, height, quality: "19" });
    setLightboxLine(`Exported → ${isolated(shownName(lastPathPart(exported)))}`);
    notifyDesktop(APP_TITLE, "Export finished.");
    invoke("reveal", { path: exported }).catch(() => undefined);
  } catch (e) {
    setLightboxLine(`Export failed: ${errorText(e)}`);
  } finally {
    button.disabled = false;
    button.textContent = "Export";
  }
}

function wireVision(id: string, task: string): void {
  const button = need<HTMLButtonElement>(id);
  const label = button.textContent ?? "";
  button.addEventListener(
    "click",
    () =>
      void withButton(button, async (source) => {
        button.textContent = `${label}…`;
        try {
          const result = await runNativeVision(task, source, () => undefined);
          setLightboxLine(`${label} done → ${isolated(shownName(result))}`);
          void pageHooks.refreshLibrary();
          if (/\.glb$/i.test(result)) void openModelViewer(outputUrl({ filename: result, subfolder: "" }), result);
        } catch (e) {
          setLightboxLine(engineFailure(label, e));
        }
      }),
  );
}

function wirePost(
  id: string,
  label: string,
  run: (source: string, onStep: (text: string) => void) => Promise<string>,
): void {
  const button = need<HTMLButtonElement>(id);
  button.addEventListener(
    "click",
    () =>
      void withButton(button, async (source) => {
        try {
          const result = await run(source, (text) => (button.textContent = `${label}${text}`));
          setLightboxLine(`${label} done → ${isolated(shownName(result))}`);
          void pageHooks.refreshLibrary();
          notifyDesktop(APP_TITLE, `${label} finished.`);
        } catch (e) {
          setLightboxLine(engineFailure(label, e));
        }
      }),
  );
}

export function wireLightboxTools(): void {
  const exportButton = need<HTMLButtonElement>("lb-export");
  exportButton.addEventListener("click", () => void exportShown(exportButton));
  wireVision("lb-cutout", "cutout");
  wireVision("lb-matte", "matte");
  wireVision("lb-depth", "depth");
  wireVision("lb-normal", "normal");
  wireVision("lb-shape", "shape");
  const stepText = (onStep: (text: string) => void) => (p: { step: number; steps: number }) =>
    onStep(p.steps ? ` ${p.step}/${p.steps}` : "…");
  wirePost("lb-upscale", "Upscale", (source, onStep) =>
    runNativePost("upscale", source, { scale: selectNumber("enh-scale") }, stepText(onStep)),
  );
  wirePost("lb-smooth", "Smooth motion", (source, onStep) =>
    runNativePost("interpolate", source, { factor: selectNumber("enh-factor") }, stepText(onStep)),
  );
  for (const [id, mode] of [
    ["lb-inpaint", "inpaint"],
    ["lb-extend", "outpaint"],
  ] as const) {
    need(id).addEventListener("click", () => {
      const source = toolSource(lightboxPath());
      if (lastPathPart(source)) openFillPanel(source, mode, () => void pageHooks.refreshLibrary());
    });
  }
}
