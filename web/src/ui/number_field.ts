// A typed number: a text field read in the interface's locale, whose value changes only to what it
// could read inside its range. Anything else leaves the value as it was and says why beside the field.
import { numberLocale, numberShown, readNumber, type NumberRule } from "../core/number_reading";
import { el, need } from "./el";

export type { NumberRule } from "../core/number_reading";

let pageLocale: string | null = null;
const locale = () => (pageLocale ??= numberLocale(typeof navigator === "undefined" ? "" : navigator.language));
let notes = 0;

export class NumberField {
  readonly note: HTMLElement;
  private kept: number | null;

  /**
   * `name` starts a press's refusal ("Seconds: …"); `changed` hears each new value. The field's text
   * becomes the value in the locale's own writing.
   */
  constructor(
    readonly input: HTMLInputElement,
    private readonly rule: NumberRule,
    readonly name: string,
    initial: number | null,
    private readonly changed: (value: number | null) => void = () => undefined,
  ) {
    input.type = "text";
    input.classList.add("number-field");
    input.inputMode = rule.whole && (rule.min ?? -1) >= 0 ? "numeric" : "decimal";
    input.spellcheck = false;
    input.autocomplete = "off";
    this.note = el("span", { class: "number-note", id: `number-note-${++notes}`, hidden: true });
    input.setAttribute("aria-describedby", this.note.id);
    (input.closest("label") ?? input).after(this.note);
    this.kept = initial;
    this.show(initial);
    // The value changes when the field is left or a press reads it, never to a prefix typed on the way;
    // the note follows the typing, so it is in place before a press and moves nothing under the pointer.
    input.addEventListener("input", () => {
      const read = this.reading();
      this.say("value" in read ? "" : this.noteOf(read.problem));
    });
    input.addEventListener("change", () => void this.commit());
  }

  /** The last value the field could read (null: an optional field left empty). */
  get value(): number | null {
    return this.kept;
  }

  /** Sets the value from the program's side, in the locale's writing. */
  set(value: number | null): void {
    this.kept = value;
    this.show(value);
  }

  /**
   * Takes the text as it stands: its value when it has one, otherwise the value stays and the note
   * says why. Answers that reason, named for a press to refuse with, or null.
   */
  commit(): string | null {
    const read = this.reading();
    if ("value" in read) {
      this.say("");
      if (read.value !== this.kept) {
        this.kept = read.value;
        this.changed(read.value);
      }
      return null;
    }
    this.say(this.noteOf(read.problem));
    return `${this.name}: ${read.problem}`;
  }

  private noteOf(problem: string): string {
    const kept = this.kept === null ? "it stays empty" : `it stays ${numberShown(this.kept, locale())}`;
    return `${problem} Not changed: ${kept}.`;
  }

  private reading() {
    return readNumber(this.input.value, this.rule, locale());
  }

  private show(value: number | null): void {
    this.input.value = value === null ? "" : numberShown(value, locale());
    this.say("");
  }

  private say(text: string): void {
    this.note.textContent = text;
    this.note.hidden = text === "";
    if (text) this.input.setAttribute("aria-invalid", "true");
    else this.input.removeAttribute("aria-invalid");
  }
}

/** A field of the page markup, starting at the value its markup writes (in plain digits). */
export function markupNumberField(
  id: string,
  rule: NumberRule,
  name: string,
  changed?: (value: number | null) => void,
): NumberField {
  const input = need<HTMLInputElement>(id);
  const initial = input.defaultValue.trim() === "" ? null : Number(input.defaultValue);
  return new NumberField(input, rule, name, initial, changed);
}

/** Commits the fields a press sends: the first refusal among them, or null when each holds a value. */
export function numbersProblem(fields: readonly NumberField[]): string | null {
  const problems = fields.map((f) => f.commit());
  return problems.find((p) => p !== null) ?? null;
}
