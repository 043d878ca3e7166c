// The layer table refuses what it is there to refuse: the real lint configuration run on small sources
// placed at paths of the tree (the type-checked rules are off, since the files are not on disk).
import { ESLint } from "eslint";
import path from "node:path";
import tseslint from "typescript-eslint";
import { describe, expect, it } from "vitest";

const root = path.resolve(import.meta.dirname, "../..");
const eslint = new ESLint({
  cwd: root,
  overrideConfig: { files: ["**/*.ts"], ...tseslint.configs.disableTypeChecked },
});

async function ruleErrors(rule: string, file: string, source: string): Promise<string[]> {
  const [result] = await eslint.lintText(source, { filePath: path.join(root, "web/src", file) });
  return (result?.messages ?? []).filter((m) => m.ruleId === rule).map((m) => m.message);
}

const layerErrors = (file: string, source: string) => ruleErrors("interface/layers", file, source);

describe("the interface's layer table", () => {
  it.each([
    ["a page importing another page", "pages/queue/queue_page.ts", 'import { a } from "../generate/generate_state";'],
    ["the job queue importing a page", "jobs/queue_runner.ts", 'import { a } from "../pages/queue/queue_page";'],
    ["core importing an engine", "core/output_event.ts", 'import { a } from "../engines/comfy/output_url";'],
    ["core importing presets, for a type only", "core/page_state.ts", 'import type { A } from "../presets/a";'],
    ["the frame importing a page", "frame/shortcuts.ts", 'import { a } from "../pages/generate/feedback";'],
    ["start-up importing a page past the wiring", "start_interface.ts", 'import { a } from "./pages/live/live_page";'],
    ["the frame importing boot", "frame/navigation.ts", 'import { a } from "../boot/splash";'],
    ["one engine client importing the other", "engines/native/health.ts", 'import { a } from "../comfy/types";'],
    ["the bridge importing the interface", "host/bridge.ts", 'import { a } from "../core/app_log";'],
    ["a re-export from above", "core/a.ts", 'export { a } from "../jobs/render_job";'],
    ["a dynamic import from above", "presets/a.ts", 'export const a = () => import("../ui/el");'],
    ["an import of an unlisted folder", "pages/queue/a.ts", 'import { a } from "../../widgets/list";'],
  ])("refuses %s", async (_case, file, source) => {
    expect(await layerErrors(file, source)).toHaveLength(1);
  });

  it("refuses every source in a folder the table does not list", async () => {
    expect(await layerErrors("widgets/list.ts", "export const a = 1;")).toEqual([
      expect.stringContaining("widgets/list.ts is in no layer of the table"),
    ]);
  });

  it.each([
    ["a page importing its own files", "pages/queue/queue_page.ts", 'import { a } from "./wire_queue";'],
    ["a page importing the job queue", "pages/queue/queue_page.ts", 'import { a } from "../../jobs/queue_runner";'],
    ["the wiring importing every page", "pages/wire_pages.ts", 'import { a } from "./generate/wire_generate";'],
    [
      "start-up importing the wiring and styles",
      "start_interface.ts",
      'import "./styles/base.css";\nimport "./pages/live/live.css";\nimport "./pages/wire_pages";',
    ],
    ["a package", "jobs/a.ts", 'import { a } from "three";'],
  ])("allows %s", async (_case, file, source) => {
    expect(await layerErrors(file, source)).toEqual([]);
  });
});

describe("the lint's rule on failures the user reads", () => {
  const bare = 'export const f = () => { throw new Error("Needs a prompt"); };';
  it.each([
    ["refuses a bare Error on a page", "pages/fusion/node_work.ts", bare, 1],
    ["refuses a bare Error in an engine client", "engines/native/tools.ts", bare, 1],
    ["allows one in the host layer", "host/bridge.ts", bare, 0],
    ["allows one in core", "core/page_fault.ts", bare, 0],
    ["allows one in a test", "pages/fusion/node_work.test.ts", bare, 0],
    [
      "allows a failure with its kind",
      "pages/fusion/node_work.ts",
      'export const f = () => { throw new HostFailure("Needs a prompt", "invalid_input"); };',
      0,
    ],
  ])("%s", async (_case, file, source, count) => {
    expect(await ruleErrors("no-restricted-syntax", file, source)).toHaveLength(count);
  });
});
