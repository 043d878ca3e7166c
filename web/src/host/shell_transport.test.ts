import { describe, expect, it } from "vitest";
import { HostFailure, failureKind } from "./failure";
import { encodePath, shellTransport, type ShellPrimitives } from "./shell_transport";

function fakeShell(answers: Record<string, () => Promise<unknown>>) {
  const sinks = new Set<(event: string, payload: unknown) => void>();
  const ops: string[] = [];
  const uploads: [string, Record<string, unknown>, Blob][] = [];
  const shell: ShellPrimitives = {
    invoke: (name) => (answers[name] ?? (() => Promise.reject(new Error(`Command ${name} not found`))))(),
    upload: (name, args, body) => {
      uploads.push([name, args, body]);
      return Promise.resolve({ status: 200 });
    },
    op: (name) => {
      ops.push(name);
      return name === "setSize"
        ? Promise.reject(new Error("The window operation setSize is not allowed"))
        : Promise.resolve(null);
    },
    mediaBase: "http://127.0.0.1:5555/tok",
    onEvents: (sink) => {
      sinks.add(sink);
      return () => sinks.delete(sink);
    },
  };
  const deliver = (batch: [string, unknown][]) => {
    for (const [e, p] of batch) for (const s of sinks) s(e, p);
  };
  return { shell, deliver, ops, uploads };
}

describe("shell transport", () => {
  it("resolves answers and rejects with the program's failure: its sentence, kind and item", async () => {
    const missing = Object.assign(new Error("/o/x does not exist."), { kind: "not_found", item: "/o/x" });
    const odd = Object.assign(new Error("Odd."), { kind: "no_such_kind", item: 7 });
    const { shell } = fakeShell({
      paths: () => Promise.resolve({ output: "/o" }),
      read_file: () => Promise.reject(missing),
      odd: () => Promise.reject(odd),
    });
    const t = shellTransport(shell);
    await expect(t.invoke("paths", {})).resolves.toEqual({ output: "/o" });
    const cases: [string, string, string, string][] = [
      ["read_file", "/o/x does not exist.", "not_found", "/o/x"],
      ["nope", "Command nope not found", "other", ""],
      ["odd", "Odd.", "other", ""],
    ];
    for (const [name, message, kind, item] of cases) {
      const failure = await t.invoke(name, {}).catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(HostFailure);
      expect([String(failure), failureKind(failure), (failure as HostFailure).item]).toEqual([message, kind, item]);
    }
  });

  it("sends a call's blob as its body beside its other arguments, and any other call as it is", async () => {
    const { shell, uploads } = fakeShell({ paths: () => Promise.resolve({ output: "/o" }) });
    const t = shellTransport(shell);
    const picked = new File(["PNG"], "a.png");
    await expect(t.invoke("engine_upload", { name: "a.png", data: picked })).resolves.toEqual({ status: 200 });
    expect(uploads).toEqual([["engine_upload", { name: "a.png" }, picked]]);
    await expect(t.invoke("paths", {})).resolves.toEqual({ output: "/o" });
    expect(uploads).toHaveLength(1);
  });

  it("hands events to the listeners of their name, in order, until unsubscribed", () => {
    const { shell, deliver } = fakeShell({});
    const t = shellTransport(shell);
    const seen: unknown[] = [];
    const off = t.listen("editor-progress", (p) => seen.push(p));
    t.listen("other", () => seen.push("wrong"));
    deliver([
      ["editor-progress", 0.25],
      ["editor-progress", 0.5],
    ]);
    off();
    deliver([["editor-progress", 1]]);
    expect(seen).toEqual([0.25, 0.5]);
  });

  it("builds media URLs from absolute paths, each segment encoded", () => {
    const t = shellTransport(fakeShell({}).shell);
    expect(t.assetUrl("/out/a b/#1?.png")).toBe("http://127.0.0.1:5555/tok/out/a%20b/%231%3F.png");
    expect(encodePath("/ü/100%")).toBe("/%C3%BC/100%25");
    // A name's bytes that are not UTF-8 go as those bytes; a real U+FFFD stays that character.
    expect(encodePath("/caf\uFDD0E9/x\uFDD0FE\uFDD0ff.png")).toBe("/caf%E9/x%FE%ff.png");
    expect(encodePath("/x\uFFFD.png")).toBe("/x%EF%BF%BD.png");
  });

  it("passes window operations to the shell and reports refusals as text", async () => {
    const { shell, ops } = fakeShell({});
    const t = shellTransport(shell);
    await t.windowOp("toggleMaximize");
    expect(ops).toEqual(["toggleMaximize"]);
    await expect(
      shellTransport({ ...shell, op: (n) => shell.op(n === "close" ? "setSize" : n) }).windowOp("close"),
    ).rejects.toThrow(new HostFailure("The window operation setSize is not allowed", "other"));
  });
});
