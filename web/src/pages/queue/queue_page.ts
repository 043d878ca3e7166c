// The Queue page: every job of the page's life, newest first, with the counter in the frame.
import { showPage } from "../../frame/navigation";
import { formatClock } from "../../jobs/format_clock";
import { appendJob, countJobs, listJobs, watchJobs } from "../../jobs/job_list";
import { cancelCurrentJob, cancelPendingJob, currentJob, runQueue } from "../../jobs/queue_runner";
import { queueViews } from "../../jobs/queue_views";
import { requeueCopy, type RenderJob } from "../../jobs/render_job";
import { el, need } from "../../ui/el";
import { pressGuard, type PressGuard } from "../../ui/press_guard";

export function queueCount(): number {
  return countJobs("pending") + (currentJob() ? 1 : 0);
}

/** The small line under a row's prompt: Format, Length, status and the start of the error. */
export function jobMetaLine(job: RenderJob): string {
  const parts = [job.format, job.length].filter((v) => v !== "Default").map((v) => `${v} · `);
  const error = job.error ? ` — ${job.error.slice(0, 120)}` : "";
  return `${parts.join("")}${job.status}${error}`;
}

// A job's Again outlives the row drawn for it: a double press queues one copy whichever row it lands on.
const againGuards = new WeakMap<RenderJob, PressGuard>();

function again(job: RenderJob): void {
  const copy = requeueCopy(job);
  // A shot run again is a separate render; it does not rejoin its storyboard.
  delete copy.board;
  appendJob(copy);
  void runQueue();
}

function rowButtons(job: RenderJob): HTMLElement[] {
  const button = (text: string, act: (e: MouseEvent) => void) => {
    const b = el("button", { type: "button", class: "ghost" }, [text]);
    b.addEventListener("click", act);
    return b;
  };
  const buttons: HTMLElement[] = [];
  if (job.status === "running") buttons.push(button("Cancel", cancelCurrentJob));
  if (job.status === "pending") buttons.push(button("Remove", () => cancelPendingJob(job)));
  const result = job.result;
  if (job.status === "done" && result)
    buttons.push(
      button("Show", () => {
        queueViews.showResult(result, null);
        showPage("generate");
      }),
    );
  if (job.status !== "running") {
    const guard = againGuards.get(job) ?? pressGuard();
    againGuards.set(job, guard);
    buttons.push(button("Again", (e) => guard.press(() => again(job), e)));
  }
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

function renderQueueList(): void {
  need("queue-n").textContent = String(queueCount());
  const list = need("queue-list");
  const jobs = listJobs();
  if (jobs.length === 0) {
    list.replaceChildren(el("p", { class: "queue-empty" }, ["No jobs yet. Generate adds one; more presses queue up."]));
    return;
  }
  const focus = focusedButton(list);
  list.replaceChildren(...jobs.reverse().map(jobRow));
  restoreFocus(list, focus);
}

interface FocusedButton {
  job: string;
  text: string;
}

function focusedButton(list: HTMLElement): FocusedButton | null {
  const active = document.activeElement;
  const row =
    active instanceof HTMLButtonElement && list.contains(active) ? active.closest<HTMLElement>(".queue-row") : null;
  return row ? { job: row.dataset.job ?? "", text: active?.textContent ?? "" } : null;
}

/** A redraw keeps the keyboard on the same job's same button, else on that row's first one, else the list. */
function restoreFocus(list: HTMLElement, was: FocusedButton | null): void {
  if (!was) return;
  const row = list.querySelector<HTMLElement>(`.queue-row[data-job="${CSS.escape(was.job)}"]`);
  const buttons = [...(row?.querySelectorAll("button") ?? [])];
  const target = buttons.find((b) => b.textContent === was.text) ?? buttons[0] ?? list;
  target.focus({ preventScroll: true });
}

/** The list and the frame's counter follow every change of the queue. */
export function wireQueuePage(): void {
  watchJobs(renderQueueList);
  renderQueueList();
}
