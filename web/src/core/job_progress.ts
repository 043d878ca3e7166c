// What an engine reports while it runs a job; both engine clients and the queue speak it.
import type { FailureKind } from "../host/bridge";

export interface JobProgress {
  step: number;
  steps: number;
  node?: string;
  status: "queued" | "running" | "done" | "error";
  message?: string;
  /** What an "error" report is, for the queue to decide by ("cancelled" for a job stopped on request). */
  kind?: FailureKind;
  /** An "error" report of the engine running out of GPU memory, which the queue retries once. */
  outOfMemory?: boolean;
}
