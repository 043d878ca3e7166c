// The GPU check of the ComfyUI start: GPU status, the power plan and the enhancer nodes. It never
// stops start-up; a failure only reaches the log.
import { logLine } from "../core/app_log";
import { errorText } from "../core/error_text";
import { pageState, type EnhancerNodes, type RtxStatus } from "../core/page_state";
import { sleep } from "../core/sleep";
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import { invoke } from "../host/bridge";
import { report } from "./splash";

const onOff = (on: boolean) => (on ? "on" : "off");

export function gpuSummary(status: RtxStatus, nodes: EnhancerNodes): string {
  return `${status.gpu || "GPU"} · Lumo 5 ${onOff(status.dlss_runtime && nodes.dlss)} · RTX VSR ${onOff(nodes.vsr)} · NVENC ${onOff(status.nvenc)}`;
}

export async function checkGpu(): Promise<void> {
  try {
    let status = await invoke("rtx_status");
    pageState.lastRtxStatus = status;
    const power = await invoke("power_boost").catch((e: unknown) => `off (${errorText(e)})`);
    const again = await invoke("rtx_status").catch(() => null);
    if (again) status = pageState.lastRtxStatus = again;
    const [vsr, dlss] = await Promise.all([
      nodeInfoOrNone("RTXVideoSuperResolution"),
      nodeInfoOrNone("Lumo5EnhanceImages"),
    ]);
    const nodes = { vsr: vsr !== undefined, dlss: dlss !== undefined };
    pageState.enhancerNodes = nodes;
    logLine(`rtx ${JSON.stringify(status)} nodes ${JSON.stringify(nodes)} power ${power}`);
    report(83, gpuSummary(status, nodes));
    await sleep(600);
  } catch (e) {
    logLine(`rtx check failed ${errorText(e)}`);
  }
}
