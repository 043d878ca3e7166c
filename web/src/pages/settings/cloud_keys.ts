// The cloud keys for this session: handed to the program, which holds them in memory only. The page
// keeps no copy: a field is emptied as soon as its key has been sent.
import { errorText } from "../../core/error_text";
import { invoke } from "../../host/bridge";
import { keyCommandOf, type KeyedProvider } from "../../jobs/providers";
import { need } from "../../ui/el";
import { onPress } from "../../ui/press_guard";

interface KeyControls {
  field: string;
  connect: string;
  disconnect: string;
  state: string;
  connected: string;
}

const DISCONNECTED = "Disconnected.";

/** One row of controls for each provider whose key the user connects. */
const CLOUD_KEYS: Record<KeyedProvider, KeyControls> = {
  cloud: {
    field: "cloud-api-key",
    connect: "cloud-connect",
    disconnect: "cloud-disconnect",
    state: "cloud-state",
    connected: "Key connected for this session. API access is checked on generation.",
  },
  ltx: {
    field: "ltx-api-key",
    connect: "ltx-connect",
    disconnect: "ltx-disconnect",
    state: "ltx-state",
    connected: "LTX key connected for this session. API access is checked on generation.",
  },
};

async function sendKey(provider: KeyedProvider, key: string): Promise<void> {
  const c = CLOUD_KEYS[provider];
  const state = need(c.state);
  try {
    const connected = await invoke(keyCommandOf(provider), { key });
    state.textContent = connected ? c.connected : DISCONNECTED;
  } catch (e) {
    state.textContent = errorText(e);
  }
}

// A double press of Connect sends the typed key once: its second press would send the emptied field,
// which disconnects. Enter in the field is a press of Connect.
export function wireCloudKeys(): void {
  for (const [provider, c] of Object.entries(CLOUD_KEYS) as [KeyedProvider, KeyControls][]) {
    const field = need<HTMLInputElement>(c.field);
    const connect = () => {
      const key = field.value;
      field.value = "";
      return sendKey(provider, key);
    };
    const guard = onPress(need(c.connect), connect);
    field.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" || e.isComposing) return;
      e.preventDefault();
      guard.press(connect, e);
    });
    onPress(need(c.disconnect), () => sendKey(provider, ""));
  }
}
