// Save and Open of ".zorvedit" project files.
import { pickFiles } from "../../core/file_dialog";
import { isolated } from "../../core/isolated_name";
import { errorText } from "../../core/error_text";
import { logLine } from "../../core/app_log";
import { suggestedFileName } from "../../core/suggested_file_name";
import { invoke } from "../../host/bridge";
import { parseProject, serializeProject } from "../../editor/project_file";
import type { EditorPage } from "./editor_page";
import { lastPathPart, shownName } from "../../core/path_name";

const PROJECT_FILTER = "Zorv project|*.zorvedit";

export async function saveProject(page: EditorPage): Promise<void> {
  let path = page.filePath;
  if (!path) {
    let picked: string[];
    try {
      picked = await pickFiles({
        save: true,
        filter: PROJECT_FILTER,
        name: suggestedFileName(page.history.current.name, ".zorvedit"),
      });
    } catch (e) {
      page.message(errorText(e), true);
      return;
    }
    path = picked[0] ?? "";
    if (!path) return;
    if (!path.toLowerCase().endsWith(".zorvedit")) path += ".zorvedit";
    page.filePath = path;
  }
  try {
    await invoke("editor_write_text", { path, text: serializeProject(page.history.current) });
    page.message(`Saved ${shownName(lastPathPart(path))}`);
  } catch (e) {
    page.message(errorText(e), true);
  }
}

export async function openProject(page: EditorPage): Promise<void> {
  let path: string;
  let text: string;
  try {
    const picked = await pickFiles({ save: false, filter: PROJECT_FILTER, name: "" });
    path = picked[0] ?? "";
    if (!path) return;
    text = await invoke("editor_read_text", { path });
  } catch (e) {
    page.message(errorText(e), true);
    return;
  }
  let project;
  try {
    project = parseProject(text);
  } catch (e) {
    const cause = e instanceof Error && e.cause !== undefined ? ` (${errorText(e.cause)})` : "";
    logLine(`editor: ${path} is not a readable project: ${errorText(e)}${cause}`);
    page.message(`Could not open ${isolated(shownName(lastPathPart(path)))}: ${errorText(e)}.`, true);
    return;
  }
  page.replaceProject(project, path);
  // The press is over once the project shows, so another Open may come while its media are checked.
  void reportChecks(page, shownName(lastPathPart(path)));
}

async function reportChecks(page: EditorPage, name: string): Promise<void> {
  const problems = await page.checkShownMedia((done, total) => {
    if (total > 0) page.message(`Opening ${name}: ${done} of ${total} media files checked…`, false, false);
  });
  if (problems?.length === 0) page.message(`Opened ${name}`);
  for (const problem of problems ?? []) page.message(problem, true);
}
