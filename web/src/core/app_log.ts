// One line into the application log; logging never fails the caller.
import { invoke } from "../host/bridge";

export function logLine(line: string): void {
  invoke("applog", { line }).catch(() => undefined);
}
