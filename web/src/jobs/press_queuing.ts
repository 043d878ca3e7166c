// A Generate press between the click and its jobs entering the queue (it first waits for the program's
// battery check). It counts as queued work: nothing may restart the engines under it, and a second
// press of the same button waits for it.
let queuing = 0;

export function pressQueuing(): boolean {
  return queuing > 0;
}

export async function whileQueuing(work: () => Promise<void>): Promise<void> {
  queuing += 1;
  try {
    await work();
  } finally {
    queuing -= 1;
  }
}
