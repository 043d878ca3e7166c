// "Model licences": a summary of each model's terms and the FLUX attribution notice.
import { makeElement, modalFrame } from "./modal_frame";

export const MODEL_LICENCES: readonly (readonly [string, string, string])[] = [
  [
    "FLUX 3 Image Klein (default image engine)",
    "FLUX Kommunity License v1.0",
    "Free for non-commercial use. Commercial use of the images is allowed only for users and companies under US$5M annual revenue (with affiliates), who must review or filter output. Not for resale or bundling of the weights. Over the limit: licence from https://bfl.ai/licensing.",
  ],
  ["Ideogram 4", "Non-commercial", "Non-commercial use only."],
  [
    "LTX 2.5 (video)",
    "LTX-2 Community License",
    "Free under US$10M annual revenue (with affiliates); above that a paid commercial agreement with Lightricks is required.",
  ],
  [
    "Hunyuan3D-2.1 (3D)",
    "Tencent Hunyuan Community",
    "Not licensed in the EU, UK or South Korea. Over 1M monthly users needs a Tencent licence. Output must not be used to train other AI models.",
  ],
  ["Z-Image-Turbo, Qwen-Image, Wan 2.2, FLUX.2 klein 4B", "Apache-2.0", "Commercial use allowed; keep notices."],
  ["BiRefNet, MoGe-2, Whisper", "MIT", "Commercial use allowed; keep notices."],
  ["Kokoro-82M (voice-over)", "Apache-2.0", "Commercial use allowed; keep notices."],
];

export const FLUX_NOTICE =
  "This FLUX Model is licensed by Black Forest Labs Inc. under the FLUX Kommunity License. Copyright Black Forest Labs Inc. IN NO EVENT SHALL BLACK FOREST LABS INC. BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH USE OF THIS MODEL.";

export function showModelLicences(container: HTMLElement = document.body): void {
  const frame = modalFrame(container, "Model licences", () => undefined);
  const doc = container.ownerDocument;
  const cell = (tag: "th" | "td", text: string) => {
    const c = makeElement(doc, tag, text);
    c.style.cssText =
      "text-align:left;vertical-align:top;padding:6px 8px;border-bottom:1px solid rgba(255,255,255,0.15)";
    return c;
  };
  const table = makeElement(doc, "table");
  table.style.borderCollapse = "collapse";
  const head = makeElement(doc, "tr");
  head.append(cell("th", "Model"), cell("th", "Licence"), cell("th", "What it means"));
  table.append(makeElement(doc, "thead"), makeElement(doc, "tbody"));
  table.tHead?.append(head);
  for (const row of MODEL_LICENCES) {
    const tr = makeElement(doc, "tr");
    tr.append(...row.map((text) => cell("td", text)));
    table.tBodies[0]?.append(tr);
  }
  const notice = makeElement(doc, "p", FLUX_NOTICE, "zorv-modal-small");
  notice.style.cssText = "font-size:11px;opacity:0.65";
  const buttons = makeElement(doc, "div", undefined, "zorv-modal-buttons");
  buttons.style.cssText = "display:flex;justify-content:flex-end";
  const close = makeElement(doc, "button", "Close");
  close.type = "button";
  close.addEventListener("click", () => frame.close());
  buttons.append(close);
  frame.box.append(
    makeElement(doc, "h2", "Model licences"),
    makeElement(
      doc,
      "p",
      "Each model is licensed to you by its maker. You are responsible for following those terms. This list is a summary, not legal advice; the full texts are in the app's licence files.",
    ),
    table,
    makeElement(doc, "h3", "FLUX attribution notice"),
    notice,
    buttons,
  );
  // The box itself takes the focus, so the text opens at its top and the keys scroll it; Tab reaches Close.
  frame.box.scrollTop = 0;
  frame.box.focus({ preventScroll: true });
}
