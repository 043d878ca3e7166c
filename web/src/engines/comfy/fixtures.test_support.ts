/// <reference types="node" />
// Test-only access to the saved engine workflows shared beside the repository.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { NodeInfo, NodeInfoLookup, UiWorkflow } from "./types";

const here = dirname(fileURLToPath(import.meta.url));
export const FIXTURES = resolve(here, "../../../../../shared/fixtures/comfy-workflows");

function readJson(path: string): unknown {
  return JSON.parse(readFileSync(join(FIXTURES, path), "utf8"));
}

export function fixtureNames(): string[] {
  return readdirSync(join(FIXTURES, "ui"))
    .filter((f) => f.endsWith(".json"))
    .map((f) => f.slice(0, -".json".length))
    .sort();
}

export function uiWorkflow(name: string): UiWorkflow {
  return readJson(`ui/${name}.json`) as UiWorkflow;
}

export function referencePrompt(name: string): Record<string, { class_type: string; inputs: Record<string, unknown> }> {
  return readJson(`api/${name}.api.json`) as never;
}

let merged: Record<string, NodeInfo> | undefined;

export function mergedInfo(): Record<string, NodeInfo> {
  merged ??= readJson("object_info.merged.json") as Record<string, NodeInfo>;
  return merged;
}

export const mergedLookup: NodeInfoLookup = async (type) => mergedInfo()[type];
