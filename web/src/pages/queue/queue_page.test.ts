// @vitest-environment happy-dom
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import type { OutputItem } from "../../host/bridge";
import { clearJobs, makeJob } from "../../jobs/job_fixtures.test_support";
import { appendJob, setJobStatus } from "../../jobs/job_list";
import { setQueueEnv, type QueueEnv } from "../../jobs/queue_runner";
import { registerQueueView } from "../../jobs/queue_views";
import { need } from "../../ui/el";
import { wireQueuePage } from "./queue_page";

const rendering: boolean[] = [];
const shown: (OutputItem | null)[] = [];
const rows = () =>
  [...need("queue-list").querySelectorAll<HTMLElement>(".queue-row")].map((r) => `${r.dataset.job} ${r.className}`);
const button = (job: { id: number }, label: string) =>
  [...need("queue-list").querySelectorAll<HTMLButtonElement>(`[data-job="${job.id}"] button`)].find(
    (b) => b.textContent === label,
  );

beforeAll(() => {
  loadPageMarkup();
  // Only the rendering flag matters here; every other part of the surroundings does nothing.
  setQueueEnv(
    new Proxy({} as QueueEnv, {
      get: (_env, key) => (key === "setRendering" ? (on: boolean) => void rendering.push(on) : () => undefined),
    }),
  );
  registerQueueView({ showResult: (item, source) => void shown.push(source === null ? item : null) });
  wireQueuePage();
});

beforeEach(() => {
  clearJobs();
  rendering.length = 0;
  shown.length = 0;
});

describe("the Queue page", () => {
  it("draws every change of the list, newest first, and counts what is left to run", () => {
    expect(need("queue-list").textContent).toContain("No jobs yet");
    const first = makeJob();
    const second = makeJob();
    appendJob(first);
    appendJob(second);
    expect(rows()).toEqual([`${second.id} queue-row pending`, `${first.id} queue-row pending`]);
    expect(need("queue-n").textContent).toBe("2");
    setJobStatus(first, "failed");
    expect(rows()[1]).toBe(`${first.id} queue-row failed`);
    expect(need("queue-n").textContent).toBe("1");
  });

  it("removes a pending job from its turn, and with nothing left lets the machine sleep", () => {
    const job = makeJob();
    appendJob(job);
    button(job, "Remove")?.click();
    expect(job.status).toBe("cancelled");
    expect(rows()).toEqual([`${job.id} queue-row cancelled`]);
    expect(rendering).toEqual([false]);
  });

  it("shows a finished render again through the result pane's view", () => {
    const result: OutputItem = { filename: "zorv_00001.png", subfolder: "", type: "output" };
    const job = makeJob({ status: "done", result });
    appendJob(job);
    button(job, "Show")?.click();
    expect(shown).toEqual([result]);
  });

  it("queues one copy for a double press of Again and keeps the keyboard on that row's Again", () => {
    const job = makeJob({ status: "failed" });
    appendJob(job);
    button(job, "Again")!.focus();
    button(job, "Again")!.click();
    // The list was drawn again: the double click's second click reaches a new button of the same job.
    button(job, "Again")!.dispatchEvent(new MouseEvent("click", { detail: 2, bubbles: true }));
    expect(rows()).toHaveLength(2);
    expect(document.activeElement).toBe(button(job, "Again"));
  });
});
