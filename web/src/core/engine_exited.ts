// Whether an engine the program held has ended, from its health record.
import type { EngineHealth } from "../host/bridge";

/** The engine's process has ended and nothing listens on its port. */
export function engineExited(h: EngineHealth | undefined): h is EngineHealth & { exit_code: number } {
  return h !== undefined && !h.up && !h.child_alive && h.exit_code !== null && h.exit_code !== undefined;
}
