// State that several parts of the page share for its whole life; each field says who writes it.
import type { RtxStatus } from "../host/bridge";

export type { RtxStatus } from "../host/bridge";

export interface EnhancerNodes {
  vsr: boolean;
  dlss: boolean;
}

export interface PageState {
  /** The engine's input folder, "/" separators; written by start-up. */
  engineInputFolder: string;
  /** The last GPU status answered; written by start-up, shown by Settings. */
  lastRtxStatus: RtxStatus | null;
  /** Whether the ComfyUI engine knows the two enhancer node types; written by start-up. */
  enhancerNodes: EnhancerNodes;
  /** The watchdog found the ComfyUI engine gone. */
  engineDown: boolean;
}

export const pageState: PageState = {
  engineInputFolder: "",
  lastRtxStatus: null,
  enhancerNodes: { vsr: false, dlss: false },
  engineDown: false,
};
