// Save and Open of ".zorvedit" project files.
import { invoke } from "../../host/bridge";
import { missing_media } from "../../editor/autosave";
import { parse_project, serialize_project } from "../../editor/project_file";
import type { EditorPage } from "./editor_page";
import { file_name } from "./media_probe";

const PROJECT_FILTER = "Zorv project|*.zorvedit";

function error_text(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

export async function save_project(page: EditorPage): Promise<void> {
  let path = page.filePath;
  if (!path) {
    let picked: string[];
    try {
      picked = await invoke<string[]>("editor_pick", {
        save: true,
        filter: PROJECT_FILTER,
        name: `${page.history.current.name}.zorvedit`,
      });
    } catch (e) {
      page.message(error_text(e), true);
      return;
    }
    path = picked[0] ?? "";
    if (!path) return;
    if (!path.toLowerCase().endsWith(".zorvedit")) path += ".zorvedit";
    page.filePath = path;
  }
  try {
    await invoke("editor_write_text", { path, text: serialize_project(page.history.current) });
    page.message(`Saved ${file_name(path)}`);
  } catch (e) {
    page.message(error_text(e), true);
  }
}

export async function open_project(page: EditorPage): Promise<void> {
  let path: string;
  let text: string;
  try {
    const picked = await invoke<string[]>("editor_pick", { save: false, filter: PROJECT_FILTER, name: "" });
    path = picked[0] ?? "";
    if (!path) return;
    text = await invoke<string>("editor_read_text", { path });
  } catch (e) {
    page.message(error_text(e), true);
    return;
  }
  let project;
  try {
    project = parse_project(text);
  } catch (e) {
    page.message(`Error: ${error_text(e)}`, true);
    return;
  }
  // Imports started before the Open belong to the project being left.
  page.imports.drop_pending();
  for (const name of await missing_media(project)) page.message(`Missing media: ${name}`, true);
  page.replace_project(project, path);
}
