// The standalone engine's HTTP paths, reached through the program's forwarding commands.
import { scalarText } from "../../core/scalar_text";
import { HostFailure, invoke, isFailureKind, type FailureKind, type HttpReply } from "../../host/bridge";
import { isRecord } from "../../core/is_record";
import { logLine } from "../../core/app_log";
import { jobRequest } from "./engine_lost";

export function nativeGet(path: string): Promise<HttpReply> {
  return invoke("native_get", { path });
}

export function nativePost(path: string, body: unknown): Promise<HttpReply> {
  return invoke("native_post", { path, json: JSON.stringify(body) });
}

/** The parsed body when it is a JSON object, else undefined. */
export function replyRecord(reply: HttpReply): Record<string, unknown> | undefined {
  try {
    const value: unknown = JSON.parse(reply.body);
    return isRecord(value) ? value : undefined;
  } catch {
    return undefined;
  }
}

/** Why the engine refused a job: its `detail` text, the `msg` of each detail item, else the body's start. */
export function refusalText(body: string): string {
  const record = replyRecord({ status: 0, body });
  const detail = record?.detail;
  if (typeof detail === "string") return detail;
  if (Array.isArray(detail)) return detail.map((d) => (isRecord(d) ? scalarText(d.msg) : "")).join("; ");
  return body.slice(0, 200);
}

/** The kind the engine gives its refusal; "refused" where it names none the studio knows. */
export function refusalKind(body: string): FailureKind {
  const kind = replyRecord({ status: 0, body })?.kind;
  return isFailureKind(kind) ? kind : "refused";
}

/**
 * The page names each job before it is sent: a submission whose answer never comes, or that Cancel
 * overtook, is still a job the page can cancel at the engine and clean up after.
 */
export function newNativeJobId(): string {
  return [...crypto.getRandomValues(new Uint8Array(16))].map((b) => b.toString(16).padStart(2, "0")).join("");
}

/** The engine answered a submission with a refusal, in its own reason: it took no job. */
export class JobRefused extends HostFailure {
  override readonly name = "JobRefused";

  constructor(reason: string, kind: FailureKind = "refused") {
    super(reason, kind);
  }
}

/** Posts a job and answers its id; a refusal fails with the engine's reason. */
export async function submitNativeJob(body: Record<string, unknown>): Promise<string> {
  const reply = await jobRequest(() => nativePost("/v1/jobs", body));
  if (reply.status !== 200) throw new JobRefused(refusalText(reply.body), refusalKind(reply.body));
  return scalarText(replyRecord(reply)?.id);
}

export interface NativeJobStatus {
  state: string;
  step: number;
  steps: number;
  files: string[];
  message: string;
  caption: string;
}

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

const STATES: ReadonlySet<string> = new Set(["queued", "running", "cancelling", "done", "error", "cancelled"]);
export const UNREADABLE_TEXT = "The engine sent an answer the studio cannot read.";
export const REDIRECT_TEXT = "The engine answered with a redirect instead of the job's state.";

/** The sentence for a status other than 200: the engine's own reason when an error answer holds one. */
function statusFailure(id: string, reply: HttpReply): string {
  logLine(`Zorv Engine answered HTTP ${reply.status} about job ${id}: ${reply.body.slice(0, 200)}`);
  if (reply.status >= 300 && reply.status < 400) return REDIRECT_TEXT;
  const record = replyRecord(reply);
  const reason = text(record?.detail) || text(record?.message) || text(record?.error);
  if (reply.status >= 500 && reason !== "") return `The engine reported an error: ${reason}`;
  return `Engine lost the job (HTTP ${reply.status}).`;
}

/** The record of a status answer, or undefined when it is no job record (HTML, cut, null, a state no engine has). */
export function jobStatusOf(reply: HttpReply): NativeJobStatus | undefined {
  const r = replyRecord(reply);
  if (!r || !STATES.has(text(r.state))) return undefined;
  return {
    state: text(r.state),
    step: num(r.step),
    steps: num(r.steps),
    files: Array.isArray(r.files) ? r.files.filter((f): f is string => typeof f === "string") : [],
    message: text(r.message),
    caption: text(r.caption),
  };
}

/** One look at a job; a status other than 200 means the engine no longer knows it, no answer that it is gone. */
export async function readNativeJob(id: string): Promise<NativeJobStatus> {
  const reply = await jobRequest(() => nativeGet(`/v1/jobs/${encodeURIComponent(id)}`));
  if (reply.status !== 200) throw new HostFailure(statusFailure(id, reply), "engine_lost");
  const status = jobStatusOf(reply);
  if (status) return status;
  logLine(`Zorv Engine's answer about job ${id} is no job record: ${reply.body.slice(0, 200)}`);
  throw new HostFailure(UNREADABLE_TEXT, "engine_unreadable");
}
