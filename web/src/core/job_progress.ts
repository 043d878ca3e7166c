// What an engine reports while it runs a job; both engine clients and the queue speak it.
export interface JobProgress {
  step: number;
  steps: number;
  node?: string;
  status: "queued" | "running" | "done" | "error";
  message?: string;
}
