// The one module through which the page reaches the program. Everything else imports from here.
import type { CommandAnswer, CommandArgs, CommandName, RequiredArgs } from "./commands";

export type { CommandAnswer, CommandArgs, CommandName } from "./commands";
export type * from "./command_answers";
export { FAILURE_KINDS, HostFailure, failureKind, isFailureKind, reworded, type FailureKind } from "./failure";

/** How calls and events travel; the desktop shell provides the real one, tests install a fake. */
export interface HostTransport {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  assetUrl(path: string): string;
  windowOp(op: WindowOp): Promise<void>;
  notify(title: string, body: string): void;
}

export type WindowOp =
  "minimize" | "toggleMaximize" | "close" | "startDragging" | "show" | "hide" | "setFocus" | "unminimize";

let transport: HostTransport | null = null;

/** Installs the transport; the shell's at start-up, a fake one in tests. */
export function setHostTransport(next: HostTransport | null): void {
  transport = next;
}

function host(): HostTransport {
  if (!transport) throw new Error("The desktop host is not available.");
  return transport;
}

/** Calls a program command; resolves with its JSON answer or rejects with its failure (a HostFailure). */
export function invoke<N extends CommandName>(
  name: N,
  ...[args]: [RequiredArgs<N>] extends [never] ? [args?: CommandArgs<N>] : [args: CommandArgs<N>]
): Promise<CommandAnswer<N>> {
  try {
    return host().invoke(name, args ?? {}) as Promise<CommandAnswer<N>>;
  } catch (e) {
    return Promise.reject(e);
  }
}

/** Subscribes to a program event; returns the unsubscribe function. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  return host().listen(event, handler as (payload: unknown) => void);
}

/** The URL under which the page may load a local file that the program allows. */
export function assetUrl(path: string): string {
  return host().assetUrl(path);
}

export const appWindow = {
  minimize: () => host().windowOp("minimize"),
  toggleMaximize: () => host().windowOp("toggleMaximize"),
  close: () => host().windowOp("close"),
  startDragging: () => host().windowOp("startDragging"),
  show: () => host().windowOp("show"),
  hide: () => host().windowOp("hide"),
  setFocus: () => host().windowOp("setFocus"),
  unminimize: () => host().windowOp("unminimize"),
};

/** A desktop notification (the shell grants the permission to the app origin). */
export function notify(title: string, body: string): void {
  host().notify(title, body);
}
