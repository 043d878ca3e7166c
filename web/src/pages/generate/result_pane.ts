// The result pane: the finished picture or clip of the last job, or one shown again from the Queue page.
import { outputUrl } from "../../engines/comfy/output_url";
import type { OutputItem } from "../../host/bridge";
import { find, need } from "../../ui/el";
import { showInPair } from "../../ui/media_pair";

const STILL = /\.(png|jpe?g|webp)$/i;

export function showResult(item: OutputItem, canVary: boolean): void {
  const image = need<HTMLImageElement>("out-image");
  const video = need<HTMLVideoElement>("out-video");
  const vars = find<HTMLButtonElement>("btn-vars");
  if (vars) vars.disabled = !canVary;
  showInPair(image, video, outputUrl(item), STILL.test(item.filename));
  need("result-empty").hidden = true;
  need("result-tag").textContent = `Result · ${item.filename}`;
}
