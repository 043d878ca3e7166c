// Builds the editor page once at start-up.
import { need } from "../../ui/el";
import { EditorPage } from "./editor_page";

export function wireEditorPage(): EditorPage {
  const section = need("editor");
  const page = new EditorPage(section);
  page.start();
  return page;
}
