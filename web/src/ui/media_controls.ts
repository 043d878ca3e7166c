// A media element's built-in controls take a noticeable moment each to build, hidden or not, so the
// markup asks for them with `data-controls` and they are built when the element first loads media.
export function controlsOnFirstLoad(root: ParentNode): void {
  for (const media of root.querySelectorAll<HTMLMediaElement>("audio[data-controls], video[data-controls]"))
    media.addEventListener("loadstart", () => (media.controls = true), { once: true });
}
