// The signed-in account, kept whole (token, e-mail and tier) in the desktop keyring through the
// program, and in memory; without a keyring it lives until the program ends. None of it goes to
// local storage: the web view's storage keeps removed values in its files, so an address written
// there would outlast the sign-out.
import { logLine } from "../core/app_log";
import { errorText } from "../core/error_text";
import { readJson, removeKey, STORAGE_KEYS } from "../core/storage";
import { invoke } from "../host/bridge";

export interface Account {
  token: string;
  email: string;
  tier: string;
}

/** The record an earlier version kept in local storage, its keyring entry holding the bare token. */
export interface StoredAccount {
  email: string;
  tier: string;
}

export function isStoredAccount(v: unknown): v is StoredAccount {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return false;
  const r = v as Record<string, unknown>;
  return typeof r.email === "string" && typeof r.tier === "string";
}

const isAccount = (v: unknown): v is Account =>
  isStoredAccount(v) && typeof (v as { token?: unknown }).token === "string" && (v as Account).token !== "";

/** The keyring's entry read as an account: a whole record, or an earlier version's bare token with its stored record. */
function accountFromSecret(secret: string, earlier: StoredAccount | null): Account | null {
  try {
    const value: unknown = JSON.parse(secret);
    if (isAccount(value)) return { token: value.token, email: value.email, tier: value.tier };
  } catch {
    // not a record: a bare token
  }
  return earlier ? { token: secret, email: earlier.email, tier: earlier.tier } : null;
}

let current: Account | null = null;
let sessionOnly = false;

/** The account of this session, or null when signed out. */
export function currentAccount(): Account | null {
  return current;
}

/** Brings back the account kept in the keyring at start. */
export async function loadAccount(): Promise<Account | null> {
  const earlier = readJson<StoredAccount | null>(STORAGE_KEYS.account, isStoredAccount, () => null);
  const secret = await invoke("account_secret_read").catch((e: unknown) => {
    logLine(`account: keyring unavailable (${errorText(e)})`);
    return null;
  });
  // A sign-in that happened meanwhile wins.
  if (current) return current;
  const account = secret ? accountFromSecret(secret, earlier) : null;
  if (!account) {
    removeKey(STORAGE_KEYS.account);
    return null;
  }
  if (earlier) await keepAccount(account); // the earlier record moves into the keyring
  current = account;
  return current;
}

/** Whether the signed-in account ends with the program, because no keyring took it. */
export function signedInForSessionOnly(): boolean {
  return current !== null && sessionOnly;
}

export async function keepAccount(account: Account): Promise<void> {
  current = account;
  sessionOnly = false;
  removeKey(STORAGE_KEYS.account);
  const record = JSON.stringify({ token: account.token, email: account.email, tier: account.tier });
  await invoke("account_secret_store", { token: record }).catch((e: unknown) => {
    logLine(`account: kept for this session only (${errorText(e)})`);
    sessionOnly = true;
  });
}

export async function forgetAccount(): Promise<void> {
  current = null;
  sessionOnly = false;
  removeKey(STORAGE_KEYS.account);
  await invoke("account_secret_store", { token: "" }).catch(() => undefined);
}
