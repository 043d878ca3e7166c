/// <reference types="node" />
// Test-only host: the page's commands go to one zorv-invoke process (the program's dispatcher
// in-process), answered in order; its events reach the page's listeners as they arrive.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import type { HostTransport } from "../../host/bridge";

interface Waiting {
  done: (value: unknown) => void;
  failed: (reason: string) => void;
}

export class ProgramHost implements HostTransport {
  readonly calls: { name: string; args: Record<string, unknown> }[] = [];
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly waiting: Waiting[] = [];
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  private pending = "";
  private stderr = "";
  private queue: Promise<unknown> = Promise.resolve();

  constructor(program: string, env: NodeJS.ProcessEnv) {
    this.child = spawn(program, [], { env, stdio: ["pipe", "pipe", "pipe"] });
    this.child.stdout.on("data", (chunk: Buffer) => this.read(chunk.toString()));
    this.child.stderr.on("data", (chunk: Buffer) => (this.stderr = (this.stderr + chunk.toString()).slice(-4000)));
    this.child.on("close", (code) => {
      for (const w of this.waiting.splice(0)) w.failed(`zorv-invoke ended (${code}): ${this.stderr}`);
    });
  }

  private read(text: string): void {
    this.pending += text;
    let nl: number;
    while ((nl = this.pending.indexOf("\n")) >= 0) {
      const line = this.pending.slice(0, nl);
      this.pending = this.pending.slice(nl + 1);
      const event = /^EVENT (\S+) (.*)$/.exec(line);
      if (event) {
        const payload = JSON.parse(event[2] ?? "null") as unknown;
        for (const handler of [...(this.listeners.get(event[1] ?? "") ?? [])]) handler(payload);
      } else if (line.startsWith("OK ")) {
        this.waiting.shift()?.done(JSON.parse(line.slice(3)));
      } else if (line.startsWith("ERR ")) {
        this.waiting.shift()?.failed(line.slice(4));
      }
    }
  }

  /** One call at a time, so that each answer line belongs to the oldest waiting call. */
  invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ name, args });
    const call = (): Promise<unknown> =>
      new Promise((done, failed) => {
        this.waiting.push({ done, failed });
        this.child.stdin.write(`${name} ${JSON.stringify(args)}\n`);
      });
    const answer = this.queue.then(call, call);
    this.queue = answer.catch(() => undefined);
    return answer;
  }

  listen(event: string, handler: (payload: unknown) => void): () => void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(handler);
    return () => void set.delete(handler);
  }

  assetUrl(path: string): string {
    return `file://${path}`;
  }

  async windowOp(): Promise<void> {}

  notify(): void {}

  /** Ends the input; the tool stops its engines on the way out. */
  close(): Promise<void> {
    return new Promise((done) => {
      if (this.child.exitCode !== null) return done();
      this.child.on("close", () => done());
      this.child.stdin.end();
    });
  }
}
