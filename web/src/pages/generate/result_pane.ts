// The result pane: the finished picture or clip of the last job, or one shown again from the Queue page.
import { outputUrl } from "../../engines/comfy/output_url";
import type { OutputItem } from "../../host/bridge";
import { find, need } from "../../ui/el";

const STILL = /\.(png|jpe?g|webp)$/i;

export function showResult(item: OutputItem, canVary: boolean): void {
  const image = need<HTMLImageElement>("out-image");
  const video = need<HTMLVideoElement>("out-video");
  const vars = find<HTMLButtonElement>("btn-vars");
  if (vars) vars.disabled = !canVary;
  const url = outputUrl(item);
  if (STILL.test(item.filename)) {
    video.pause();
    video.hidden = true;
    video.removeAttribute("src");
    video.load();
    image.src = url;
    image.hidden = false;
  } else {
    image.hidden = true;
    image.removeAttribute("src");
    video.src = url;
    video.hidden = false;
    video.play().catch(() => undefined);
  }
  need("result-empty").hidden = true;
  need("result-tag").textContent = `Result · ${item.filename}`;
}
