// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { controlsOnFirstLoad } from "./media_controls";

describe("controlsOnFirstLoad", () => {
  it("gives marked players their controls when they first load media, and leaves the others", () => {
    document.body.innerHTML =
      '<video id="v" data-controls></video><audio id="a" data-controls></audio><video id="plain"></video>';
    controlsOnFirstLoad(document);
    const media = (id: string) => document.getElementById(id) as HTMLMediaElement;
    expect(["v", "a", "plain"].map((id) => media(id).controls)).toEqual([false, false, false]);
    for (const id of ["v", "a", "plain"]) media(id).dispatchEvent(new Event("loadstart"));
    expect(["v", "a", "plain"].map((id) => media(id).controls)).toEqual([true, true, false]);
  });
});
