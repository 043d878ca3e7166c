// The Settings account line: sign in, create an account, sign out and look for a newer version.
// Redrawn whole after every change of account; data is shown as text only.
import { currentAccount, forgetAccount, loadAccount, signedInForSessionOnly } from "../../account/account_store";
import { serviceBaseUrl } from "../../account/service_base";
import { checkForUpdate, createAccount, signIn } from "../../account/service_client";
import { errorText } from "../../core/error_text";
import { el, need } from "../../ui/el";

export const APP_VERSION = "2.0.0-alpha.3";
const SESSION_ONLY = "Signed in for this session only: no desktop keyring found.";

const button = (id: string, label: string, ghost = true) =>
  el("button", { id, type: "button", class: ghost ? "btn small ghost" : "btn small" }, [label]);

/** Runs one request of the line with its buttons disabled; a failure shows in the message line. */
async function busy(container: HTMLElement, work: () => Promise<void>): Promise<boolean> {
  const buttons = [...container.querySelectorAll("button")];
  for (const b of buttons) b.disabled = true;
  try {
    await work();
    return true;
  } catch (e) {
    const message = container.querySelector("#ac-msg");
    if (message) message.textContent = errorText(e);
    return false;
  } finally {
    for (const b of buttons) b.disabled = false;
  }
}

function drawAccountLine(container: HTMLElement, version: string): void {
  const account = currentAccount();
  const message = el("span", { id: "ac-msg", class: "meta", "aria-live": "polite" });
  const update = button("ac-up", "Check for updates");
  const redraw = () => drawAccountLine(container, version);
  update.addEventListener("click", () => {
    message.textContent = "Checking…";
    void busy(container, async () => {
      const found = await checkForUpdate(version);
      message.textContent = found
        ? `Version ${found.version} is available at ${serviceBaseUrl()}/download`
        : "You are up to date (or offline).";
    });
  });
  const label = el("b", {}, ["Account"]);
  if (account) {
    const out = button("ac-out", "Sign out");
    out.addEventListener("click", () => void busy(container, forgetAccount).then(redraw));
    const session = signedInForSessionOnly()
      ? [el("span", { id: "ac-session", class: "acct-note" }, [SESSION_ONLY])]
      : [];
    container.replaceChildren(
      label,
      el("span", { class: "acct-who" }, [`${account.email} · ${account.tier}`]),
      ...session,
      out,
      update,
      message,
    );
    return;
  }
  const email = el("input", {
    id: "ac-e",
    type: "email",
    placeholder: "email",
    autocomplete: "username",
    "aria-label": "Account e-mail",
    class: "sel",
  });
  const password = el("input", {
    id: "ac-p",
    type: "password",
    placeholder: "password (8+)",
    autocomplete: "current-password",
    "aria-label": "Account password",
    class: "sel",
  });
  const submit = (action: typeof signIn) => () =>
    void busy(container, async () => void (await action(email.value.trim(), password.value))).then(
      (ok) => ok && redraw(),
    );
  const inButton = button("ac-in", "Sign in", false);
  inButton.addEventListener("click", submit(signIn));
  password.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" || inButton.disabled) return;
    e.preventDefault();
    submit(signIn)();
  });
  const register = button("ac-reg", "Create account");
  register.addEventListener("click", submit(createAccount));
  container.replaceChildren(label, email, password, inButton, register, update, message);
}

/** Fills the container with the account line once the stored account has been brought back. */
export async function accountWidget(container: HTMLElement, version: string): Promise<void> {
  await loadAccount();
  drawAccountLine(container, version);
}

export function wireAccountLine(): void {
  void accountWidget(need("acct"), APP_VERSION);
}
