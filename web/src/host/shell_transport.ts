// The real transport: the desktop shell's script (`window.__zorvShell`), put into the app page
// before any of the page's scripts run.
import type { HostTransport, WindowOp } from "./bridge";
import { hostFailureOf } from "./failure";

/** What the shell defines in the page. */
export interface ShellPrimitives {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  /** A call whose one bytes argument is the request's binary body; `args` holds the others. */
  upload(name: string, args: Record<string, unknown>, body: Blob): Promise<unknown>;
  op(name: string, args?: Record<string, unknown>): Promise<unknown>;
  readonly mediaBase: string;
  /** Adds a receiver of every event batch entry; answers its removal. */
  onEvents(sink: (event: string, payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __zorvShell?: ShellPrimitives;
  }
}

// A name's byte that is not UTF-8, as the program hands it over (U+FDD0 and two hex digits), once
// percent-encoded: it goes as that one byte.
const ENCODED_NAME_BYTE = /%EF%B7%90([0-9A-Fa-f]{2})/g;

/** Percent-encodes each segment of an absolute path, keeping its slashes; a name's bytes go as they are. */
export function encodePath(path: string): string {
  return path
    .split("/")
    .map((part) => encodeURIComponent(part).replace(ENCODED_NAME_BYTE, "%$1"))
    .join("/");
}

/** A call's blob, sent as its body, and its other arguments; none for a call without one. */
function withBody(args: Record<string, unknown>): [Record<string, unknown>, Blob] | null {
  const entry = Object.entries(args).find(([, v]) => v instanceof Blob);
  if (!entry) return null;
  const rest = { ...args };
  delete rest[entry[0]];
  return [rest, entry[1] as Blob];
}

export function shellTransport(shell: ShellPrimitives): HostTransport {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  shell.onEvents((event, payload) => {
    for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
  });
  return {
    // The channel rejects with an Error carrying the kind; callers get it as a HostFailure.
    invoke: (name, args) => {
      const body = withBody(args);
      const sent = body ? shell.upload(name, ...body) : shell.invoke(name, args);
      return sent.catch((e: unknown) => Promise.reject(hostFailureOf(e)));
    },
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => void set.delete(handler);
    },
    assetUrl: (path) => shell.mediaBase + encodePath(path.startsWith("/") ? path : `/${path}`),
    windowOp: async (op: WindowOp) => {
      await shell.op(op).catch((e: unknown) => Promise.reject(hostFailureOf(e)));
    },
    notify(title, body) {
      // Refusals and failures are the page's to ignore: the shell has granted the permission.
      try {
        new Notification(title, { body });
      } catch {
        /* no notification facility */
      }
    },
  };
}

/** The shell's transport when the page runs inside the program; none elsewhere. */
export function installedShellTransport(): HostTransport | null {
  return typeof window !== "undefined" && window.__zorvShell ? shellTransport(window.__zorvShell) : null;
}
