// Requests to the maker's web service, sent through the program (which applies the address rule
// and the time-outs); the token goes only with requests made while signed in.
import { HostFailure, invoke, type HttpReply } from "../host/bridge";
import { currentAccount, keepAccount, type Account } from "./account_store";
import { serviceBaseUrl } from "./service_base";
import { versionNewer } from "./version_newer";

export const UPDATE_MANIFEST_PATH = "/api/update/latest.json";

export interface UpdateManifest {
  version: string;
}

interface RequestOptions {
  method: "GET" | "POST";
  body?: string;
}

export function serviceRequest(path: string, options: RequestOptions): Promise<HttpReply> {
  return invoke("service_request", {
    base: serviceBaseUrl(),
    path,
    method: options.method,
    body: options.body ?? null,
    token: currentAccount()?.token ?? null,
  });
}

/**
 * The service's answer. A redirect is not followed (a credential never goes elsewhere), so it is
 * said as such; no answer at all fails with the program's words for why.
 */
async function serviceAnswer(path: string, options: RequestOptions): Promise<HttpReply> {
  const reply = await serviceRequest(path, options);
  if (reply.status >= 300 && reply.status <= 399)
    throw new HostFailure(`The service has moved (HTTP ${reply.status}).`, "refused");
  return reply;
}

function parseObject(text: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

const textOf = (v: unknown): string => (typeof v === "string" ? v : "");

async function authenticate(kind: "login" | "register", email: string, password: string): Promise<Account> {
  const reply = await serviceAnswer(`/api/auth/${kind}`, {
    method: "POST",
    body: JSON.stringify({ email, password }),
  });
  const body = parseObject(reply.body);
  if (reply.status < 200 || reply.status > 299) {
    throw new HostFailure(
      typeof body.error === "string" && body.error ? body.error : `Sign-in failed (${reply.status})`,
      "refused",
    );
  }
  // An answer without a token would make every later request carry no credential, or a wrong one.
  if (typeof body.token !== "string" || !body.token)
    throw new HostFailure("The service answered without a sign-in token.", "engine_unreadable");
  // A token for nobody would show as signed in with no one named.
  const named = textOf(body.email);
  if (!named.trim())
    throw new HostFailure("The service's sign-in answer could not be read: it names no account.", "engine_unreadable");
  const account = { token: body.token, email: named, tier: textOf(body.tier) };
  await keepAccount(account);
  return account;
}

export const signIn = (email: string, password: string) => authenticate("login", email, password);
export const createAccount = (email: string, password: string) => authenticate("register", email, password);

/**
 * The manifest when it names a version newer than `current`, else null (also for an answer that is
 * no manifest); fails only when the service gave no answer or has moved, saying which.
 */
export async function checkForUpdate(current: string): Promise<UpdateManifest | null> {
  const doc = parseObject((await serviceAnswer(UPDATE_MANIFEST_PATH, { method: "GET" })).body);
  return typeof doc.version === "string" && versionNewer(doc.version, current) ? { version: doc.version } : null;
}
