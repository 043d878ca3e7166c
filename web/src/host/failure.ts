// A program failure as the page decides by it: a kind from the program's one list, and the item it is about.
// The text is the one sentence the user reads; code never compares it.

/** The program's kinds of failure, in its order (a unit test holds this list to the program's). */
export const FAILURE_KINDS = [
  "other",
  "not_found",
  "already_exists",
  "not_empty",
  "no_space",
  "read_only",
  "permission",
  "name_too_long",
  "not_a_folder",
  "is_a_folder",
  "link_loop",
  "too_large",
  "invalid_input",
  "busy",
  "timed_out",
  "cancelled",
  "network",
  "refused",
  "untrusted",
  "engine_lost",
  "engine_unreadable",
  "unsupported",
] as const;

export type FailureKind = (typeof FAILURE_KINDS)[number];

/** A failed call or a failure the page words itself: the sentence as its message, with its kind and item. */
export class HostFailure extends Error {
  override readonly name: string = "HostFailure";

  constructor(
    message: string,
    readonly kind: FailureKind,
    readonly item = "",
    options?: ErrorOptions,
  ) {
    super(message, options);
  }

  /** The sentence alone, so a failure put into a text reads as the program's sentence. */
  override toString(): string {
    return this.message;
  }
}

/** The kind of any failure: a HostFailure's own, "other" for anything else. */
export function failureKind(e: unknown): FailureKind {
  return e instanceof HostFailure ? e.kind : "other";
}

/** A failure said in the caller's words: the sentence changes, its kind and item stay, the original is its cause. */
export function reworded(e: unknown, sentence: string): HostFailure {
  return new HostFailure(sentence, failureKind(e), e instanceof HostFailure ? e.item : "", { cause: e });
}

/** Whether a text is one of the program's kinds, as a peer's answer may name one. */
export function isFailureKind(value: unknown): value is FailureKind {
  return typeof value === "string" && (FAILURE_KINDS as readonly string[]).includes(value);
}

/** The failure a rejection from the shell's channel carries: an Error with the program's kind and item. */
export function hostFailureOf(e: unknown): HostFailure {
  if (e instanceof HostFailure) return e;
  const message = e instanceof Error ? e.message : String(e);
  const fields = typeof e === "object" && e !== null ? (e as { kind?: unknown; item?: unknown }) : {};
  const item = typeof fields.item === "string" ? fields.item : "";
  return new HostFailure(message, isFailureKind(fields.kind) ? fields.kind : "other", item);
}
