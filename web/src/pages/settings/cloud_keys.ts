// The cloud keys for this session: handed to the program, which holds them in memory only. The page
// keeps no copy: a field is emptied as soon as its key has been sent.
import { errorText } from "../../core/error_text";
import { invoke } from "../../host/bridge";
import { need } from "../../ui/el";
import { onPress } from "../../ui/press_guard";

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

// A double press of Connect sends the typed key once: its second press would send the emptied field,
// which disconnects. Enter in the field is a press of Connect.
export function wireCloudKeys(): void {
  for (const c of CLOUD_KEYS) {
    const field = need<HTMLInputElement>(c.field);
    const connect = () => {
      const key = field.value;
      field.value = "";
      return sendKey(c, key);
    };
    const guard = onPress(need(c.connect), connect);
    field.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" || e.isComposing) return;
      e.preventDefault();
      guard.press(connect, e);
    });
    onPress(need(c.disconnect), () => sendKey(c, ""));
  }
}
