// The engine's HTTP paths, reached through the backend's forwarding commands.
import { invoke, type HttpReply } from "../../host/bridge";

export function engineGet(path: string): Promise<HttpReply> {
  return invoke("engine_get", { path });
}

export function enginePost(path: string, body: unknown): Promise<HttpReply> {
  return invoke("engine_post", { path, json: JSON.stringify(body) });
}

export function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}
