// A box that takes dropped files: marked while something is dragged over it.
export function acceptFileDrops(target: HTMLElement, dropped: (files: File[]) => void): void {
  target.addEventListener("dragover", (e) => {
    e.preventDefault();
    target.classList.add("over");
  });
  target.addEventListener("dragleave", () => target.classList.remove("over"));
  target.addEventListener("drop", (e) => {
    e.preventDefault();
    target.classList.remove("over");
    const files = [...(e.dataTransfer?.files ?? [])];
    if (files.length > 0) dropped(files);
  });
}
