// Text placed in an ffmpeg filter graph passes two parsers: the graph parser, which splits the
// graph at , ; [ ] and removes one level of quoting, then the filter's option parser, which
// splits at : and removes one level of backslash escapes. A value is escaped for each in turn.

/** An option value (a file path, for one) that both parsers hand to the filter unchanged. */
export function filterOptionValue(text: string): string {
  const forOptions = text.replace(/[\\':\s]/g, (c) => "\\" + c);
  return "'" + forOptions.replace(/'/g, "'\\''") + "'";
}
