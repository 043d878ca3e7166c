// The Fairlight page: voice-over, transcription, a tone and noise generator and clean-up, each one
// audio job of the Zorv Engine, run beside each other.
import { mirrorSlider, whenShown } from "../../ui/choices";
import { AUDIO_TASKS } from "./audio_tools";
import { fillSources, runTool, type FairlightPage } from "./fairlight_handlers";
import { FairlightState } from "./fairlight_state";
import { findFairlightView } from "./fairlight_view";

export function wireFairlightPage(): void {
  const page: FairlightPage = { view: findFairlightView(), state: new FairlightState() };
  const { view } = page;
  for (const task of AUDIO_TASKS) view.tools[task].button.addEventListener("click", () => void runTool(page, task));
  for (const [slider, shown] of view.sliders) mirrorSlider(slider, shown);
  view.refresh.addEventListener("click", () => void fillSources(page));
  whenShown(view.section, () => void fillSources(page));
}
