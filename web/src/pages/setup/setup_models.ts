// The model files the first-run setup offers, and how their sizes are written.

export interface SetupModelEntry {
  id: string;
  name: string;
  licence: string;
  gated: boolean;
  bytes: number;
  url: string;
  rel: string;
  sha256: string | null;
}

export const SETUP_MODELS: readonly SetupModelEntry[] = [
  {
    id: "flux2-klein-4b",
    name: "FLUX.2 klein 4B (image)",
    licence: "Apache-2.0",
    gated: false,
    bytes: 7_751_105_712,
    url: "https://huggingface.co/Comfy-Org/Flux-2-Klein-4B/resolve/main/split_files/diffusion_models/flux-2-klein-4b.safetensors",
    rel: "diffusion_models/flux-2-klein-4b.safetensors",
    sha256: "ec3d4e733a771f61c052fb4856c48b336c55eaf2c65487c2a1faeb9bbda7a343",
  },
];

/**
 * Decimal units: 7,751,105,712 bytes is "7.8 GB", 4,194,304 is "4.2 MB", then "340 KB" and "19 bytes";
 * a size that would round up to 1000 of a unit is written in the next one.
 */
export function formatSize(bytes: number): string {
  if (bytes >= 999_950_000) return `${(bytes / 1e9).toFixed(1)} GB`;
  if (bytes >= 999_500) return `${(bytes / 1e6).toFixed(1)} MB`;
  if (bytes >= 1000) return `${(bytes / 1e3).toFixed(0)} KB`;
  return `${bytes} bytes`;
}
