import { describe, expect, it } from "vitest";
import type { Family, Preset } from "../presets/preset_types";
import { builtIn } from "./job_fixtures.test_support";
import { selfTestJobs, selfTestPresets } from "./self_test";

function preset(name: string, family: Family, sized = true): Preset {
  const base = builtIn("Text to Video");
  const node = { id: 5, type: "EmptyLatentImage" };
  return { ...base, id: name, name, fields: { ...base.fields, family, size: sized ? [node] : [] } };
}

describe("selfTestPresets", () => {
  const list = [
    preset("wan-a", "wan"),
    preset("ltx-unsized", "ltx", false),
    preset("ltx-a", "ltx"),
    preset("other", "other"),
    preset("ltx-b", "ltx"),
    preset("minimax-a", "minimax"),
  ];

  it("takes featured presets first, a later one of a family replacing the earlier, then one sized preset per family", () => {
    const picked = selfTestPresets(list, ["ltx-b", "missing", "minimax-a", "ltx-a"]);
    expect(picked.map((p) => p.name)).toEqual(["ltx-a", "minimax-a", "wan-a"]);
  });

  it("without featured presets skips unsized and other presets", () => {
    expect(selfTestPresets(list, []).map((p) => p.name)).toEqual(["wan-a", "ltx-a", "minimax-a"]);
  });

  it("makes one self-test job per pick with the first film and a picture source, and no provider", () => {
    const jobs = selfTestJobs(list, [], ["Cinema / Kodak 2383", "Fuji"]);
    expect(jobs).toHaveLength(3);
    expect(jobs[0]).toMatchObject({ smoke: true, film: "Cinema / Kodak 2383", format: "Default", status: "pending" });
    expect(jobs[0]?.file?.name).toBe("zorv_smoke.png");
    expect(jobs.some((j) => "provider" in j)).toBe(false);
  });
});
