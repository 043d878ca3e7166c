// Node type descriptions from the engine, fetched once per type for the life of the page.
import { engineGet, parseJson } from "./engine_http";
import { type NodeInfo } from "./types";
import { isRecord } from "../../core/is_record";
import { HostFailure } from "../../host/bridge";

const cache: Record<string, NodeInfo> = {};

export async function nodeInfo(type: string): Promise<NodeInfo | undefined> {
  const hit = cache[type];
  if (hit) return hit;
  const reply = await engineGet(`/object_info/${encodeURIComponent(type)}`);
  if (reply.status !== 200) throw new HostFailure(`object_info ${type}: HTTP ${reply.status}`, "engine_unreadable");
  const parsed = parseJson(reply.body);
  if (isRecord(parsed)) {
    for (const [key, value] of Object.entries(parsed)) {
      if (isRecord(value)) cache[key] = value;
    }
  }
  return cache[type];
}

export async function nodeInfoOrNone(type: string): Promise<NodeInfo | undefined> {
  try {
    return await nodeInfo(type);
  } catch {
    return undefined;
  }
}
