// A fault of the page's own making (its markup or one of its tables lacks what the code names): a bug to
// mend, never a failure the user could act on, so it carries no kind.
export function pageFault(what: string): Error {
  return new Error(what);
}
