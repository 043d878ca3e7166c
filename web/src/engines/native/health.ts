// What the standalone engine says about itself.
import { scalarText } from "../../core/scalar_text";
import { failureKind } from "../../host/bridge";
import { isRecord } from "../../core/is_record";
import { nativeGet, replyRecord } from "./native_http";

export interface NativeHealth {
  state: string;
  error?: string;
  active?: string;
  gpu?: { h2d_gbps?: number };
  [key: string]: unknown;
}

/**
 * The health record; "silent" when something took the request on the engine's port and gave no answer
 * within the program's limit (a hung engine); undefined when the engine does not answer it properly.
 * A port another program holds is no engine to wait for: the program's failure says so.
 */
export async function probeNativeHealth(): Promise<NativeHealth | "silent" | undefined> {
  try {
    const reply = await nativeGet("/v1/health");
    if (reply.status !== 200) return undefined;
    const record = replyRecord(reply);
    if (!record) return undefined;
    const gpu = isRecord(record.gpu) ? record.gpu : undefined;
    return { ...record, state: scalarText(record.state), gpu };
  } catch (e) {
    if (failureKind(e) === "busy") throw e;
    return failureKind(e) === "timed_out" ? "silent" : undefined;
  }
}

/** The health record, or undefined when the engine does not answer it properly. */
export async function readNativeHealth(): Promise<NativeHealth | undefined> {
  const health = await probeNativeHealth().catch(() => undefined);
  return health === "silent" ? undefined : health;
}

export async function nativeReady(): Promise<boolean> {
  return (await readNativeHealth())?.state === "ready";
}
