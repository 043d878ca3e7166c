// Where a text stops being JSON. The web view's JSON reader says what it met but not where, and a
// user mending a file by hand needs the line and column.

const WHITE = new Set([" ", "\t", "\n", "\r"]);
const LITERALS = ["true", "false", "null"];
const NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const ESCAPE = /\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4})/y;

class Scanner {
  at = 0;
  constructor(private readonly text: string) {}

  private white(): void {
    while (WHITE.has(this.text[this.at] ?? "")) this.at += 1;
  }

  private take(pattern: RegExp): boolean {
    pattern.lastIndex = this.at;
    if (!pattern.test(this.text)) return false;
    this.at = pattern.lastIndex;
    return true;
  }

  /** A string; a fault leaves the position on the character that breaks it. */
  private string(): boolean {
    if (this.text[this.at] !== '"') return false;
    let i = this.at + 1;
    while (i < this.text.length) {
      const c = this.text.charCodeAt(i);
      if (c === 0x22) {
        this.at = i + 1;
        return true;
      }
      if (c < 0x20) break;
      if (c === 0x5c) {
        ESCAPE.lastIndex = i;
        if (!ESCAPE.test(this.text)) break;
        i = ESCAPE.lastIndex;
      } else {
        i += 1;
      }
    }
    this.at = i;
    return false;
  }

  private expect(char: string): boolean {
    this.white();
    if (this.text[this.at] !== char) return false;
    this.at += 1;
    return true;
  }

  /** Items of a list or record up to its closing mark; false at the first fault. */
  private items(close: string, item: () => boolean): boolean {
    this.white();
    if (this.text[this.at] === close) {
      this.at += 1;
      return true;
    }
    for (;;) {
      if (!item()) return false;
      this.white();
      const next = this.text[this.at];
      if (next === close) {
        this.at += 1;
        return true;
      }
      if (next !== ",") return false;
      this.at += 1;
    }
  }

  // A text nested deeper than the stack ends the scan with no position (the caller catches it).
  value(): boolean {
    this.white();
    const c = this.text[this.at];
    if (c === "{") {
      this.at += 1;
      return this.items("}", () => {
        this.white();
        return this.string() && this.expect(":") && this.value();
      });
    }
    if (c === "[") {
      this.at += 1;
      return this.items("]", () => this.value());
    }
    if (c === '"') return this.string();
    const literal = LITERALS.find((l) => this.text.startsWith(l, this.at));
    if (literal) {
      this.at += literal.length;
      return true;
    }
    return this.take(NUMBER);
  }

  whole(): boolean {
    if (!this.value()) return false;
    this.white();
    return this.at === this.text.length;
  }
}

/** "line 3, column 14" for the first place the text breaks JSON's rules; null when it keeps them. */
export function jsonFaultPosition(text: string): string | null {
  const scanner = new Scanner(text);
  try {
    if (scanner.whole()) return null;
  } catch {
    return null;
  }
  const before = text.slice(0, scanner.at);
  const line = before.split("\n").length;
  const column = scanner.at - before.lastIndexOf("\n");
  return scanner.at >= text.length ? "the end of the file" : `line ${line}, column ${column}`;
}
