// The effect nodes' number fields and the bundled engine's checks of the same fields take one range:
// a value the page lets through is never refused by the engine, nor one it holds back taken.
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { NODE_TYPES } from "./node_types";

const EFFECTS = new Set(["blur", "grade", "merge"]);

// Each field's check as the engine builds it, run on the range's ends and just past them.
const ENGINE_CHECK = `
import json, sys, tempfile
import job_kinds
from validation import FieldError
kinds = job_kinds.build_kinds(tempfile.mkdtemp())
def takes(task, field, value):
    check = kinds[("fx", task)].fields[field][0]
    try:
        check(value)
        return True
    except FieldError:
        return False
print(json.dumps([[takes(t, f, lo), takes(t, f, hi), takes(t, f, lo - 0.01), takes(t, f, hi + 0.01)]
                  for t, f, lo, hi in json.loads(sys.argv[1])]))
`;

describe("the effect nodes' ranges", () => {
  it("are the bundled engine's", () => {
    const fields = NODE_TYPES.filter((t) => EFFECTS.has(t.type)).flatMap((t) =>
      t.params.flatMap((p) => (p.editor === "number" ? [[t.type, p.id, p.min, p.max] as const] : [])),
    );
    expect(fields.length).toBeGreaterThanOrEqual(5);
    const run = spawnSync("python3", ["-c", ENGINE_CHECK, JSON.stringify(fields)], {
      cwd: join(process.cwd(), "engine"),
      encoding: "utf8",
    });
    expect(run.status, run.stderr).toBe(0);
    const taken = JSON.parse(run.stdout) as boolean[][];
    expect(Object.fromEntries(fields.map(([type, id], i) => [`${type}.${id}`, taken[i]]))).toEqual(
      Object.fromEntries(fields.map(([type, id]) => [`${type}.${id}`, [true, true, false, false]])),
    );
  });
});
