// Tests that drive a real tool (the program's zorv-invoke, ffmpeg) run where it is found. On a developer's
// machine a missing tool skips them; CI installs every tool they drive, so there a missing one fails a
// test that names it rather than letting the suite pass without them.
import { expect, it } from "vitest";

/** Whether every tool named in `found` is there, each name mapped to whether it was found. */
export function toolsFound(found: Record<string, boolean>): boolean {
  const missing = Object.keys(found).filter((name) => !found[name]);
  if (missing.length === 0) return true;
  if (process.env.CI) {
    it(`finds ${missing.join(" and ")}`, () => {
      expect.fail(`${missing.join(" and ")} not found: CI runs every test that drives them`);
    });
  }
  return false;
}
