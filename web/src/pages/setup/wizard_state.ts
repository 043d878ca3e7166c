// What one mounted wizard knows: whether it is still the newest mount, whether the runtime is in
// place, whether one of its actions runs, and whether it has handed back to start-up.
let mountCount = 0;

export class WizardState {
  private readonly mount = ++mountCount;
  runtimeInstalled = false;
  running = false;
  handedBack = false;

  /** False once the wizard was mounted again: this mount's late answers then change nothing. */
  get current(): boolean {
    return this.mount === mountCount;
  }
}
