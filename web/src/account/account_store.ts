// The signed-in account: e-mail and tier in local storage, the token in the desktop keyring (through
// the program) and in memory. Without a keyring the token lives until the program ends.
import { logLine } from "../core/app_log";
import { errorText } from "../core/error_text";
import { readJson, removeKey, STORAGE_KEYS, writeText } from "../core/storage";
import { invoke } from "../host/bridge";

export interface Account {
  token: string;
  email: string;
  tier: string;
}

/** What local storage keeps of an account; the token is never among it. */
export interface StoredAccount {
  email: string;
  tier: string;
}

export function isStoredAccount(v: unknown): v is StoredAccount {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return false;
  const r = v as Record<string, unknown>;
  return typeof r.email === "string" && typeof r.tier === "string";
}

let current: Account | null = null;
let sessionOnly = false;

/** The account of this session, or null when signed out. */
export function currentAccount(): Account | null {
  return current;
}

/** Brings back the stored account at start: its record from storage, its token from the keyring. */
export async function loadAccount(): Promise<Account | null> {
  const record = readJson<StoredAccount | null>(STORAGE_KEYS.account, isStoredAccount, () => null);
  if (!record) return null;
  const token = await invoke("account_secret_read").catch((e: unknown) => {
    logLine(`account: keyring unavailable (${errorText(e)})`);
    return null;
  });
  // A record without its token is no account; a sign-in that happened meanwhile wins.
  if (current) return current;
  if (!token) {
    removeKey(STORAGE_KEYS.account);
    return null;
  }
  current = { token, email: record.email, tier: record.tier };
  return current;
}

/** Whether the signed-in account ends with the program, because no keyring took its token. */
export function signedInForSessionOnly(): boolean {
  return current !== null && sessionOnly;
}

export async function keepAccount(account: Account): Promise<void> {
  current = account;
  sessionOnly = false;
  writeText(STORAGE_KEYS.account, JSON.stringify({ email: account.email, tier: account.tier }));
  await invoke("account_secret_store", { token: account.token }).catch((e: unknown) => {
    logLine(`account: token kept for this session only (${errorText(e)})`);
    sessionOnly = true;
  });
}

export async function forgetAccount(): Promise<void> {
  current = null;
  sessionOnly = false;
  removeKey(STORAGE_KEYS.account);
  await invoke("account_secret_store", { token: "" }).catch(() => undefined);
}
