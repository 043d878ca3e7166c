// The cloud keys for this session: handed to the program, which holds them in memory only. The page
// keeps no copy: a field is emptied as soon as its key has been sent.
import { errorText } from "../../core/error_text";
import { invoke } from "../../host/bridge";
import { need } from "../../ui/el";

interface KeyControls {
  command: "cloud_key" | "cloud_video_key";
  field: string;
  connect: string;
  disconnect: string;
  state: string;
  connected: string;
}

const DISCONNECTED = "Disconnected.";

const CLOUD_KEYS: readonly KeyControls[] = [
  {
    command: "cloud_key",
    field: "cloud-api-key",
    connect: "cloud-connect",
    disconnect: "cloud-disconnect",
    state: "cloud-state",
    connected: "Key connected for this session. API access is checked on generation.",
  },
  {
    command: "cloud_video_key",
    field: "ltx-api-key",
    connect: "ltx-connect",
    disconnect: "ltx-disconnect",
    state: "ltx-state",
    connected: "LTX key connected for this session. API access is checked on generation.",
  },
];

async function sendKey(c: KeyControls, key: string): Promise<void> {
  const state = need(c.state);
  try {
    const connected = await invoke(c.command, { key });
    state.textContent = connected ? c.connected : DISCONNECTED;
  } catch (e) {
    state.textContent = errorText(e);
  }
}

export function wireCloudKeys(): void {
  for (const c of CLOUD_KEYS) {
    const field = need<HTMLInputElement>(c.field);
    need(c.connect).addEventListener("click", () => {
      const key = field.value;
      field.value = "";
      void sendKey(c, key);
    });
    need(c.disconnect).addEventListener("click", () => void sendKey(c, ""));
  }
}
