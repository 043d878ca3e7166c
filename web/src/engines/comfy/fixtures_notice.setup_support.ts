// Says once per run, not once per test file, that the tests needing the shared workflows are skipped.
import { HAVE_FIXTURES, MISSING_FIXTURES_NOTICE } from "./fixtures.test_support";

export default function notice(): void {
  if (!HAVE_FIXTURES) console.warn(MISSING_FIXTURES_NOTICE);
}
