// Uncaught errors and unhandled rejections of the page go to the application log; the page goes on.
import { logLine } from "./app_log";

export function errorEventLine(message: string, file: string, line: number, stack: string | undefined): string {
  const frames = stack ? stack.split("\n").slice(0, 6).join(" | ") : "";
  return `window.error ${message} @${file}:${line} ${frames}`;
}

export function rejectionLine(reason: unknown): string {
  const message =
    typeof reason === "object" && reason !== null && "message" in reason && typeof reason.message === "string"
      ? reason.message
      : "";
  return `unhandled ${message !== "" ? message : String(reason)}`;
}

export function installErrorHooks(target: Window): void {
  target.addEventListener("error", (e: ErrorEvent) => {
    const stack = e.error instanceof Error ? e.error.stack : undefined;
    logLine(errorEventLine(e.message, e.filename, e.lineno, stack));
  });
  target.addEventListener("unhandledrejection", (e: PromiseRejectionEvent) => logLine(rejectionLine(e.reason)));
}
