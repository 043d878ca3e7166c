// A picked or dropped file as a data URL, for references sent inline with a job.
import { HostFailure } from "../../host/bridge";
export function fileToDataUrl(file: Blob & { name: string }): Promise<string> {
  return new Promise((resolve, reject) => {
    const fail = () => reject(new HostFailure(`Cannot read ${file.name}`, "invalid_input"));
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : fail());
    reader.onerror = fail;
    reader.readAsDataURL(file);
  });
}
