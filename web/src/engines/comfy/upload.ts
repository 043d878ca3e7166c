// Sending an input file to the engine's input folder.
import { HostFailure, invoke } from "../../host/bridge";
import { scalarText } from "../../core/scalar_text";
import { parseJson } from "./engine_http";
import { isRecord } from "../../core/is_record";
import { lastPathPart } from "../../core/path_name";

/** The engine stores uploads under the name we give, so only a plain base name is sent. */
export function safeUploadName(name: string): string {
  const base = lastPathPart(name);
  // eslint-disable-next-line no-control-regex -- control characters are exactly what a file name must not hold
  const cleaned = base.replace(/[\u0000-\u001f<>:"|?*]/g, "_").replace(/^[\s.]+|[\s.]+$/g, "");
  return cleaned === "" ? "upload" : cleaned;
}

export interface UploadFile {
  name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** A picked file or blob goes as it is; anything else of its shape is read into one first. */
const asBlob = async (file: UploadFile): Promise<Blob> =>
  file instanceof Blob ? file : new Blob([await file.arrayBuffer()]);

export async function uploadInput(file: UploadFile): Promise<string> {
  const reply = await invoke("engine_upload", { name: safeUploadName(file.name), data: await asBlob(file) });
  if (reply.status !== 200)
    throw new HostFailure(`upload failed: HTTP ${reply.status} ${reply.body.slice(0, 200)}`, "refused");
  const parsed = parseJson(reply.body);
  const stored = isRecord(parsed) ? parsed : {};
  const name = scalarText(stored.name);
  const subfolder = scalarText(stored.subfolder);
  return subfolder === "" ? name : `${subfolder}/${name}`;
}
