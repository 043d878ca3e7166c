/// <reference types="node" />
// Test-only access to the saved engine workflows shared beside the repository.
// The fixtures are third-party data kept beside the clone (or beside the folder of worktrees), never in
// it: a clone alone skips the tests that need them.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { NodeInfo, NodeInfoLookup, UiWorkflow } from "./types";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../../..");

function findSharedFixtures(): string | null {
  for (const up of ["..", "../.."]) {
    const folder = resolve(repo, up, "shared/fixtures");
    if (existsSync(join(folder, "comfy-workflows"))) return folder;
  }
  return null;
}

const SHARED = findSharedFixtures();
/** Whether the shared workflows are there; tests that need them use `describe.skipIf(!HAVE_FIXTURES)`. */
export const HAVE_FIXTURES = SHARED !== null;
export const FIXTURES = join(SHARED ?? resolve(repo, "../shared/fixtures"), "comfy-workflows");
export const MORE_FIXTURES = join(SHARED ?? resolve(repo, "../shared/fixtures"), "comfy-workflows-more");
export const MISSING_FIXTURES_NOTICE =
  "Shared ComfyUI workflows not found in ../shared/fixtures: the tests that compare with them are skipped.";

function readJson(path: string, folder = FIXTURES): unknown {
  return JSON.parse(readFileSync(join(folder, path), "utf8"));
}

export function fixtureNames(folder = FIXTURES): string[] {
  if (!HAVE_FIXTURES) return [];
  return readdirSync(join(folder, "ui"))
    .filter((f) => f.endsWith(".json"))
    .map((f) => f.slice(0, -".json".length))
    .sort();
}

export function uiWorkflow(name: string, folder = FIXTURES): UiWorkflow {
  return readJson(`ui/${name}.json`, folder) as UiWorkflow;
}

export function referencePrompt(
  name: string,
  folder = FIXTURES,
): Record<string, { class_type: string; inputs: Record<string, unknown> }> {
  return readJson(`api/${name}.api.json`, folder) as never;
}

export function moreFixture<T>(file: string): T {
  return readJson(file, MORE_FIXTURES) as T;
}

let merged: Record<string, NodeInfo> | undefined;

export function mergedInfo(): Record<string, NodeInfo> {
  merged ??= readJson("object_info.merged.json") as Record<string, NodeInfo>;
  return merged;
}

export const mergedLookup: NodeInfoLookup = async (type) => mergedInfo()[type];
