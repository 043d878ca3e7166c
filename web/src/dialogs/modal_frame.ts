// The shared frame of the modal dialogs: a translucent backdrop above every other layer with the
// dialog box centred on it. The keyboard stays inside the box while it is open and goes back where
// it was when it closes. Escape inside the frame closes it; a click on the backdrop does not.
import { openModal } from "../ui/modal_stack";

export interface ModalFrame {
  backdrop: HTMLElement;
  box: HTMLElement;
  /** Removes the frame; later calls do nothing. */
  close(): void;
}

export function makeElement<K extends keyof HTMLElementTagNameMap>(
  doc: Document,
  tag: K,
  text?: string,
  className?: string,
): HTMLElementTagNameMap[K] {
  const element = doc.createElement(tag);
  if (text !== undefined) element.textContent = text;
  if (className) element.className = className;
  return element;
}

/** Opens a frame in `container`; `onEscape` runs after Escape has closed it. */
export function modalFrame(container: HTMLElement, label: string, onEscape: () => void): ModalFrame {
  const doc = container.ownerDocument;
  const backdrop = makeElement(doc, "div", undefined, "zorv-modal");
  backdrop.style.cssText =
    "position:fixed;inset:0;z-index:2147483000;background:rgba(0,0,0,0.6);display:flex;align-items:center;justify-content:center";
  const box = makeElement(doc, "div", undefined, "zorv-modal-box");
  box.setAttribute("role", "dialog");
  box.setAttribute("aria-modal", "true");
  box.setAttribute("aria-label", label);
  box.style.cssText = "box-sizing:border-box;width:calc(100% - 48px);max-width:720px;max-height:86vh;overflow:auto";
  box.tabIndex = -1;
  backdrop.append(box);
  let open = true;
  const frame: ModalFrame = {
    backdrop,
    box,
    close() {
      if (!open) return;
      open = false;
      backdrop.remove();
      modal.release();
    },
  };
  const modal = openModal(box, () => {
    frame.close();
    onEscape();
  });
  container.append(backdrop);
  return frame;
}
