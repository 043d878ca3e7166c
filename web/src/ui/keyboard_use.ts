// Whether the user is on the keyboard: Tab sets the mark, a pointer press clears it. A focus the page
// moves itself after a key (a modal's Tab, a list drawn again) shows its ring through this mark, which
// the web view's own :focus-visible does not give a focus set from a script after a mouse press.
export function wireKeyboardUse(doc: Document): void {
  const root = doc.documentElement;
  doc.addEventListener(
    "keydown",
    (e) => {
      if (e.key === "Tab") root.dataset.keyboard = "";
    },
    true,
  );
  doc.addEventListener("pointerdown", () => delete root.dataset.keyboard, true);
}
