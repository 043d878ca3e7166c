// A start-up failure: the message goes into the status line, the detail into the failure box.
export class StartupError extends Error {
  constructor(
    message: string,
    readonly detail: string,
  ) {
    super(message);
    this.name = "StartupError";
  }
}
