// The NVIDIA RTX card: what the last GPU check found, the encoder and the power plan.
import { pageState, type EnhancerNodes, type RtxStatus } from "../../core/page_state";
import { el, need, type Child } from "../../ui/el";

const flag = (on: boolean) => el("span", { class: on ? "good" : "bad" }, [on ? "on" : "off"]);
const row = (label: string, parts: readonly Child[]) =>
  el("p", { class: "info-line" }, [el("b", {}, [label]), " ", ...parts]);

function rtxRows(status: RtxStatus, nodes: EnhancerNodes): HTMLElement[] {
  const power: Child[] = [`plan ${status.power_plan || "?"}`];
  if (status.high_performance) power.push(" · high performance");
  power.push(" · ", status.on_battery ? el("span", { class: "bad" }, ["on battery"]) : "plugged in");
  return [
    row("GPU", [`${status.gpu || "?"} · driver ${status.driver || "?"} · clocks ${status.clocks || "?"}`]),
    row("Lumo 5", ["runtime ", flag(status.dlss_runtime), " · node ", flag(nodes.dlss)]),
    row("RTX VSR", ["node ", flag(nodes.vsr), ' (needs "RTX Video Enhancement" on in NVIDIA app)']),
    row("NVENC", [flag(status.nvenc), " (H.264 / HEVC / AV1 hardware export)"]),
    row("Engine", [
      "SageAttention on · fp16 accumulation on · CUDA malloc async · Qwen presets use standard attention",
    ]),
    row("Power", power),
  ];
}

export function renderRtxCard(): void {
  const status = pageState.lastRtxStatus;
  need("rtx-body").replaceChildren(
    ...(status ? rtxRows(status, pageState.enhancerNodes) : [el("p", {}, ["RTX check did not run."])]),
  );
}
