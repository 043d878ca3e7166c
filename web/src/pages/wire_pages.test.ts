// @vitest-environment happy-dom
// Every page wired against the real markup: an element a page needs that the markup lacks fails here.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { loadPageMarkup } from "../frame/page_markup.test_support";

// The first load transforms every page's modules, which takes long on a loaded machine; later loads reuse it.
beforeAll(() => import("./wire_pages"));
beforeEach(() => {
  // Each case wires fresh modules: listeners and page hooks are set up once per load.
  vi.resetModules();
  loadPageMarkup();
});
afterEach(async () => (await import("../host/bridge")).setHostTransport(null));

async function wireEveryPage(): Promise<void> {
  const { setHostTransport } = await import("../host/bridge");
  const fake = await import("../host/fake_host");
  const { assembleFrame } = await import("../frame/assemble");
  const { wirePages } = await import("./wire_pages");
  // Wiring asks nothing of the program; whatever a page starts on its own is left unanswered.
  setHostTransport(new fake.FakeHost());
  assembleFrame();
  wirePages();
}

describe("wiring every page", () => {
  it("finds every element the pages need in the markup", async () => {
    await expect(wireEveryPage()).resolves.toBeUndefined();
  });

  it.each(["cancel", "generate", "dl-go", "ct-trim", "fl-speak", "fusion", "live-start", "lib-search", "engine-open"])(
    "names #%s when the markup lacks it",
    async (id) => {
      document.getElementById(id)!.remove();
      await expect(wireEveryPage()).rejects.toThrow(`#${id}`);
    },
  );
});

describe("the Editor's drawing", () => {
  it("asks for animation frames only while the Editor is shown", async () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    const runFrames = (count: number) => {
      for (let i = 0; i < count && frames.length; i++) frames.shift()!(performance.now());
    };
    const show = (page: string) => document.querySelector<HTMLElement>(`nav a[data-page="${page}"]`)!.click();
    await wireEveryPage();

    runFrames(3);
    expect(frames).toHaveLength(0);

    show("editor");
    show("editor");
    runFrames(3);
    expect(frames).toHaveLength(1);

    show("generate");
    runFrames(3);
    expect(frames).toHaveLength(0);
  });
});
