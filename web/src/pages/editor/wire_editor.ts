// Builds the editor page once at start-up when the markup holds its section.
import { find } from "../../ui/el";
import { EditorPage } from "./editor_page";

export function wireEditorPage(): EditorPage | null {
  const section = find("editor");
  if (!section) return null;
  const page = new EditorPage(section, window.localStorage);
  page.start();
  return page;
}
