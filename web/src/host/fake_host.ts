// A scriptable host for unit tests: records calls and lets a test answer them and emit events.
import type { CommandArgs, CommandName, HostTransport, WindowOp } from "./bridge";
import { HostFailure } from "./failure";

/** Answers a call with a value, or a Promise of one; loose, so tests can feed the page broken answers. */
export type FakeHandler<N extends CommandName> = (args: CommandArgs<N>) => unknown;

export class FakeHost implements HostTransport {
  readonly calls: { name: string; args: Record<string, unknown> }[] = [];
  readonly windowOps: WindowOp[] = [];
  readonly notices: { title: string; body: string }[] = [];
  private readonly handlers = new Map<string, (args: Record<string, unknown>) => unknown>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  on<N extends CommandName>(name: N, handler: FakeHandler<N>): this {
    this.handlers.set(name, handler as (args: Record<string, unknown>) => unknown);
    return this;
  }

  emit(event: string, payload: unknown): void {
    for (const l of [...(this.listeners.get(event) ?? [])]) l(payload);
  }

  async invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ name, args });
    const h = this.handlers.get(name);
    // The program's answer for a name that is no command.
    if (!h) throw new HostFailure(`Command ${name} not found`, "not_found", name);
    return await h(args);
  }

  listen(event: string, handler: (payload: unknown) => void): () => void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(handler);
    return () => set.delete(handler);
  }

  assetUrl(path: string): string {
    return `http://127.0.0.1:1/asset/${encodeURIComponent(path)}`;
  }

  async windowOp(op: WindowOp): Promise<void> {
    this.windowOps.push(op);
  }

  notify(title: string, body: string): void {
    this.notices.push({ title, body });
  }
}
