// The Queue page: every job of the page's life, newest first, with the counter in the frame.
import { showPage } from "../../frame/navigation";
import { formatClock } from "../../jobs/format_clock";
import { cancelCurrentJob, currentJob, runQueue } from "../../jobs/queue_runner";
import { appendJob, jobList, requeueCopy, type RenderJob } from "../../jobs/render_job";
import { el, need } from "../../ui/el";

export function queueCount(): number {
  return jobList.filter((j) => j.status === "pending").length + (currentJob() ? 1 : 0);
}

/** The small line under a row's prompt: Format, Length, status and the start of the error. */
export function jobMetaLine(job: RenderJob): string {
  const parts = [job.format, job.length].filter((v) => v !== "Default").map((v) => `${v} · `);
  const error = job.error ? ` — ${job.error.slice(0, 120)}` : "";
  return `${parts.join("")}${job.status}${error}`;
}

export interface QueueActions {
  showJob(job: RenderJob): void;
  /** A pending job was removed. */
  removed(): void;
}

let actions: QueueActions = { showJob: () => undefined, removed: () => undefined };

export function setQueueActions(next: QueueActions): void {
  actions = next;
}

function again(job: RenderJob): void {
  const copy = requeueCopy(job);
  // A shot run again is a separate render; it does not rejoin its storyboard.
  delete copy.board;
  appendJob(copy);
  renderQueueList();
  void runQueue();
}

function rowButtons(job: RenderJob): HTMLElement[] {
  const button = (text: string, act: () => void) => {
    const b = el("button", { type: "button", class: "ghost" }, [text]);
    b.addEventListener("click", act);
    return b;
  };
  const buttons: HTMLElement[] = [];
  if (job.status === "running") buttons.push(button("Cancel", cancelCurrentJob));
  if (job.status === "pending")
    buttons.push(
      button("Remove", () => {
        job.status = "cancelled";
        renderQueueList();
        actions.removed();
      }),
    );
  if (job.status === "done" && job.result)
    buttons.push(
      button("Show", () => {
        actions.showJob(job);
        showPage("generate");
      }),
    );
  if (job.status !== "running") buttons.push(button("Again", () => again(job)));
  return buttons;
}

function jobRow(job: RenderJob): HTMLElement {
  const time = job.status === "running" ? "…" : job.elapsed !== undefined ? formatClock(job.elapsed) : "";
  return el("div", { class: `queue-row ${job.status}`, "data-job": job.id }, [
    el("div", { class: "queue-main" }, [
      el("p", { class: "queue-title" }, [el("b", {}, [`#${job.id} ${job.preset.label}`])]),
      el("p", { class: "queue-prompt" }, [job.prompt.slice(0, 90)]),
      el("p", { class: "queue-meta" }, [jobMetaLine(job)]),
    ]),
    el("span", { class: "queue-time" }, [time]),
    el("div", { class: "queue-buttons" }, rowButtons(job)),
  ]);
}

export function renderQueueList(): void {
  need("queue-n").textContent = String(queueCount());
  const list = need("queue-list");
  if (jobList.length === 0) {
    list.replaceChildren(el("p", { class: "queue-empty" }, ["No jobs yet. Generate adds one; more presses queue up."]));
    return;
  }
  list.replaceChildren(...[...jobList].reverse().map(jobRow));
}
