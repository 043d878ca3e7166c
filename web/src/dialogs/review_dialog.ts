// "Review before you publish": asked before every export of a finished file.
import { make_element, modal_frame } from "./modal_frame";

/** Answers true only when the user ticks the box and continues; Cancel and Escape answer false. */
export function review_before_export(what: string, container: HTMLElement = document.body): Promise<boolean> {
  return new Promise((resolve) => {
    const frame = modal_frame(container, "Review before you publish", () => resolve(false));
    const doc = container.ownerDocument;
    const box = frame.box;
    box.append(make_element(doc, "h2", "Review before you publish"));
    const intro = make_element(doc, "p", "You are about to export ");
    intro.append(
      make_element(doc, "strong", what),
      ". Some models in Tolvane (FLUX 3 Image Klein) only allow commercial use of their output if you check it first.",
    );
    const statements = make_element(doc, "ul");
    statements.append(
      make_element(
        doc,
        "li",
        "I have looked at this output and it contains nothing unlawful, unsafe or infringing, including other people's rights of publicity or likeness.",
      ),
      make_element(doc, "li", "Where the law requires it, I will label this as AI-generated when I publish it."),
    );
    const label = make_element(doc, "label");
    const check = make_element(doc, "input");
    check.type = "checkbox";
    label.append(check, " I have reviewed this output");
    const buttons = make_element(doc, "div", undefined, "zorv-modal-buttons");
    buttons.style.cssText = "display:flex;justify-content:flex-end;gap:8px";
    const cancel = make_element(doc, "button", "Cancel");
    const go = make_element(doc, "button", "Continue to export");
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
