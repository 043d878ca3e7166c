// Runs programs (ffmpeg, python3, the command tool) for tests without blocking the test worker: a worker
// stuck in a synchronous child process cannot answer the runner, which gives up on it on a busy machine.
import { spawn } from "node:child_process";

export interface ProgramRun {
  status: number | null;
  stdout: Buffer;
  stderr: string;
}

export function runProgram(program: string, args: string[], cwd?: string): Promise<ProgramRun> {
  return new Promise((done) => {
    const child = spawn(program, args, { cwd, stdio: ["ignore", "pipe", "pipe"] });
    const out: Buffer[] = [];
    let stderr = "";
    child.stdout.on("data", (chunk: Buffer) => out.push(chunk));
    child.stderr.on("data", (chunk: Buffer) => (stderr += chunk.toString()));
    child.on("error", (error) => done({ status: null, stdout: Buffer.alloc(0), stderr: error.message }));
    child.on("close", (status) => done({ status, stdout: Buffer.concat(out), stderr }));
  });
}

// The program's output, or a failure carrying the end of its error text.
export async function run(program: string, args: string[]): Promise<Buffer> {
  const result = await runProgram(program, args);
  if (result.status !== 0) throw new Error(`${program} failed: ${result.stderr.slice(-1500)}`);
  return result.stdout;
}

export async function programRuns(program: string, args: string[]): Promise<boolean> {
  return (await runProgram(program, args)).status === 0;
}
