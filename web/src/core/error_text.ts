// The text to show for a failure: a command's error text arrives unchanged.
export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
