// Where the maker's web service is: the built-in address, or the "zorv.domain" setting when it is
// a safe address. The setting decides where a password goes and where the engine runtime comes from.
import { logLine } from "../core/app_log";
import { readText, STORAGE_KEYS } from "../core/storage";

export const BUILT_IN_SERVICE = "https://zorv.quillonhouse.com";

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]"]);
const AUTHORITY = /^(\[[0-9A-Za-z:.]+\]|[0-9A-Za-z.-]+)(?::(\d{1,5}))?$/;

/**
 * The setting as a base address, or null when it is not "https://host[:port]" (or "http://" on this
 * machine, for a local test service). A trailing "/" is dropped; anything after the port is refused.
 */
export function allowedServiceBase(setting: string): string | null {
  const text = setting.endsWith("/") ? setting.slice(0, -1) : setting;
  const scheme = text.startsWith("https://") ? "https" : text.startsWith("http://") ? "http" : null;
  if (!scheme) return null;
  const match = AUTHORITY.exec(text.slice(scheme.length + 3));
  if (!match) return null;
  const port = match[2];
  if (port !== undefined && (Number(port) < 1 || Number(port) > 65535)) return null;
  if (scheme === "http" && !LOOPBACK_HOSTS.has((match[1] ?? "").toLowerCase())) return null;
  return text;
}

function readServiceBase(): string {
  const setting = readText(STORAGE_KEYS.serviceDomain);
  if (!setting) return BUILT_IN_SERVICE;
  const base = allowedServiceBase(setting);
  if (base) return base;
  // The setting itself is not logged: it may hold a user name and password.
  logLine("account: the zorv.domain setting is not a safe service address; using the built-in one");
  return BUILT_IN_SERVICE;
}

let base: string | null = null;

/** Read once per page, at first use (the host is there by then); a changed setting counts from the next start. */
export function serviceBaseUrl(): string {
  base ??= readServiceBase();
  return base;
}
