// The result pane: the finished picture or clip of the last job, or one shown again from the Queue page.
import { outputUrl } from "../../engines/comfy/output_url";
import type { OutputItem } from "../../host/bridge";
import type { JobFile } from "../../jobs/render_job";
import { need } from "../../ui/el";
import { showInPair } from "../../ui/media_pair";
import { setCompareSource } from "./compare";
import { markRecentTile } from "./recent_mark";
import { variationsAvailable } from "./variations_button";

const STILL = /\.(png|jpe?g|webp)$/i;

/** `source` is the finished job's source file; anything else shown has none. */
export function showResult(item: OutputItem, source: JobFile | null): void {
  const image = need<HTMLImageElement>("out-image");
  const video = need<HTMLVideoElement>("out-video");
  setCompareSource(source);
  need<HTMLButtonElement>("btn-vars").disabled = !variationsAvailable();
  markRecentTile(item.filename);
  showInPair(image, video, outputUrl(item), STILL.test(item.filename));
  need("result-empty").hidden = true;
  need("result-tag").textContent = `Result · ${item.filename}`;
}
