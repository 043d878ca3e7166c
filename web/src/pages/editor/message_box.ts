// The editor's message line: news goes after a few seconds, a failure stays until the user next
// presses or types on the page, so it can be read whenever it arrives.
const NEWS_SECONDS = 5;

export class MessageBox {
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly box: HTMLElement) {}

  show(text: string, error: boolean): void {
    this.box.textContent = text;
    this.box.classList.toggle("error", error);
    this.box.hidden = false;
    clearTimeout(this.timer);
    this.timer = error ? undefined : setTimeout(() => (this.box.hidden = true), NEWS_SECONDS * 1000);
  }

  /** The user acted on the page: a failure shown until now has been seen. */
  userActed(): void {
    if (this.box.classList.contains("error")) this.box.hidden = true;
  }
}
