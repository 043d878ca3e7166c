// What the standalone engine says about itself.
import { scalarText } from "../../core/scalar_text";
import { isRecord } from "../../core/is_record";
import { nativeGet, replyRecord } from "./native_http";

export interface NativeHealth {
  state: string;
  error?: string;
  active?: string;
  gpu?: { h2d_gbps?: number };
  [key: string]: unknown;
}

/** The health record, or undefined when the engine does not answer it properly. */
export async function readNativeHealth(): Promise<NativeHealth | undefined> {
  try {
    const reply = await nativeGet("/v1/health");
    if (reply.status !== 200) return undefined;
    const record = replyRecord(reply);
    if (!record) return undefined;
    const gpu = isRecord(record.gpu) ? record.gpu : undefined;
    return { ...record, state: scalarText(record.state), gpu };
  } catch {
    return undefined;
  }
}

export async function nativeReady(): Promise<boolean> {
  return (await readNativeHealth())?.state === "ready";
}
