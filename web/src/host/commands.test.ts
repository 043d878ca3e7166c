import { existsSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { invoke } from "./bridge";
import { COMMAND_ARGS } from "./commands";
import { run } from "./run_program.test_support";

// Vitest runs from the repository root; the tool comes with every build of the program.
const invokePath = process.env.ZORV_INVOKE || join(process.cwd(), "build", "zorv-invoke");

describe("the interface's map of the program's commands", () => {
  it("names every command of the C++ table, each argument by its name and kind", async () => {
    expect(existsSync(invokePath), `${invokePath} is missing: build the program first`).toBe(true);
    const table: unknown = JSON.parse((await run(invokePath, ["--commands"])).toString());
    expect(COMMAND_ARGS).toEqual(table);
  });

  it("refuses at compile time calls the program would refuse", () => {
    // Never run: tsc checks each line below fails to compile.
    const calls = () => [
      // @ts-expect-error a misspelt argument
      invoke("read_sidecar", { pth: "a.png" }),
      // @ts-expect-error a flag given as text
      invoke("set_rendering", { on: "true" }),
      // @ts-expect-error a required argument left out
      invoke("applog"),
      // @ts-expect-error an argument to a command that takes none
      invoke("paths", { path: "a" }),
      // @ts-expect-error a name that is no command
      invoke("read_sidecars", { path: "a.png" }),
    ];
    expect(calls).toBeTypeOf("function");
  });

  it("types each answer as the command sends it", () => {
    const answers = async () => {
      const paths: { output: string } = await invoke("paths");
      // @ts-expect-error a sidecar may be missing
      const sidecar: string = await invoke("read_sidecar", { path: "a.png" });
      return [paths, sidecar];
    };
    expect(answers).toBeTypeOf("function");
  });
});
