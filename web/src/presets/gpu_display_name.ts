// A short GPU name for the status line: "cuda:0 NVIDIA GeForce RTX 4090 : cudaMallocAsync" reads "RTX 4090".
export function gpuDisplayName(name: string): string {
  const short = name
    .replace(/^cuda:\d*\s*/i, "")
    .replace(/NVIDIA GeForce\s*/g, "")
    .replace(/Laptop GPU/g, "")
    .replace(/\s*:\s*cuda\w+.*$/s, "")
    .trim();
  return short === "" ? name : short;
}

const GIB = 1024 ** 3;

/** The GPU line in ComfyUI mode, from the engine's system stats. */
export function comfyGpuLine(device: unknown, vramBytes: unknown): string {
  if (typeof device !== "string" || device === "") return "GPU";
  const gib = typeof vramBytes === "number" ? Math.round(vramBytes / GIB) : 0;
  return `${gpuDisplayName(device)} · ${gib} GB`;
}

/** The GPU line in standalone mode, from the last GPU status the program reported. */
export function standaloneGpuLine(gpuName: string | undefined): string {
  return `${gpuName || "GPU"} · Zorv Engine`;
}
