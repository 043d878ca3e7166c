import { existsSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { FAILURE_KINDS, HostFailure, failureKind, hostFailureOf, reworded } from "./failure";
import { run } from "./run_program.test_support";

const invokePath = process.env.ZORV_INVOKE || join(process.cwd(), "build", "zorv-invoke");

describe("failures by kind", () => {
  it("knows the program's kinds, in its order", async () => {
    expect(existsSync(invokePath), `${invokePath} is missing: build the program first`).toBe(true);
    const kinds: unknown = JSON.parse((await run(invokePath, ["--failure-kinds"])).toString());
    expect(FAILURE_KINDS).toEqual(kinds);
  });

  it("reads a kind from what a call rejected with, and reads as its sentence", () => {
    const cases: [unknown, string, string][] = [
      [new HostFailure("/o does not exist.", "not_found", "/o"), "not_found", "/o does not exist."],
      [Object.assign(new Error("Full."), { kind: "no_space", item: "/o" }), "no_space", "Full."],
      [Object.assign(new Error("Odd."), { kind: "never_heard_of" }), "other", "Odd."],
      ["a bare text", "other", "a bare text"],
    ];
    for (const [rejection, kind, sentence] of cases) {
      const failure = hostFailureOf(rejection);
      expect([failureKind(failure), `${failure}`]).toEqual([kind, sentence]);
    }
    expect(failureKind("a bare text")).toBe("other");
  });

  it("rewords a failure in the caller's words and keeps its kind, item and cause", () => {
    const refused = new HostFailure("Path /x is outside the output folder.", "refused", "/x");
    const said = reworded(refused, "/x lies outside the output folder");
    expect([`${said}`, said.kind, said.item, said.cause]).toEqual([
      "/x lies outside the output folder",
      "refused",
      "/x",
      refused,
    ]);
    expect(failureKind(reworded(new TypeError("boom"), "Cannot read it"))).toBe("other");
  });
});
