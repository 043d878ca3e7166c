// "Review before you publish": asked before every export of a finished file.
import { makeElement, modalFrame } from "./modal_frame";

/**
 * Answers true only when the user ticks the box and continues, false on Cancel, and null when Escape
 * closes it: no answer, so the caller neither exports nor reports a cancellation.
 */
export function reviewBeforeExport(what: string, container: HTMLElement = document.body): Promise<boolean | null> {
  return new Promise((resolve) => {
    const frame = modalFrame(container, "Review before you publish", () => resolve(null));
    const doc = container.ownerDocument;
    const box = frame.box;
    box.append(makeElement(doc, "h2", "Review before you publish"));
    const intro = makeElement(doc, "p", "You are about to export ");
    intro.append(
      makeElement(doc, "strong", what),
      ". Some models in Tolvane (FLUX 3 Image Klein) only allow commercial use of their output if you check it first.",
    );
    const statements = makeElement(doc, "ul");
    statements.append(
      makeElement(
        doc,
        "li",
        "I have looked at this output and it contains nothing unlawful, unsafe or infringing, including other people's rights of publicity or likeness.",
      ),
      makeElement(doc, "li", "Where the law requires it, I will label this as AI-generated when I publish it."),
    );
    const label = makeElement(doc, "label");
    const check = makeElement(doc, "input");
    check.type = "checkbox";
    label.append(check, " I have reviewed this output");
    const buttons = makeElement(doc, "div", undefined, "zorv-modal-buttons");
    buttons.style.cssText = "display:flex;justify-content:flex-end;gap:8px";
    const cancel = makeElement(doc, "button", "Cancel");
    const go = makeElement(doc, "button", "Continue to export");
    cancel.type = go.type = "button";
    go.disabled = true;
    buttons.append(cancel, go);
    box.append(intro, statements, label, buttons);
    check.addEventListener("change", () => (go.disabled = !check.checked));
    const answer = (yes: boolean) => {
      frame.close();
      resolve(yes);
    };
    cancel.addEventListener("click", () => answer(false));
    go.addEventListener("click", () => {
      if (check.checked) answer(true);
    });
    check.focus();
  });
}
