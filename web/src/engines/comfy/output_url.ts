// Where the engine's files live on disk, and the addresses under which the page may show them.
import { assetUrl } from "../../host/bridge";

let root = "";

export function setOutputRoot(path: string): void {
  root = path;
}

export function outputRoot(): string {
  return root;
}

/** The full path of a file at the top of the engine output folder. */
export function outputFilePath(name: string): string {
  return `${outputRoot()}/${name}`;
}

export interface OutputRef {
  filename?: string;
  name?: string;
  subfolder?: string;
  type?: string;
}

/** The engine's input folder sits beside its output folder; its temp files one level down in "temp". */
function baseFolder(type: string | undefined): string {
  if (type === "input") return root.replace(/\/output$/, "/input");
  if (type === "temp") return root.replace(/\/output$/, "/temp/temp");
  return root;
}

export function outputUrl(item: OutputRef): string {
  const name = item.filename ?? item.name ?? "";
  const path = [baseFolder(item.type), item.subfolder ?? "", name].filter((p) => p !== "").join("/");
  return assetUrl(path);
}
