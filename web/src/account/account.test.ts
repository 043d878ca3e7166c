// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost } from "../host/fake_host";
import { allowedServiceBase } from "./service_base";
import { isStoredAccount } from "./account_store";
import { versionNewer } from "./version_newer";

describe("version comparison", () => {
  it.each([
    ["2.0.1", "2.0.0-alpha.3", true],
    ["2.0.0-beta", "2.0.0-alpha.3", true],
    ["2.0.0", "2.0.0-alpha.3", true],
    ["2.0.0-alpha.3", "2.0.0", false],
    ["2.0.0-rc.1", "2.0.0-beta.11", true],
    ["2.0.0-alpha", "2.0.0-alpha.1", false],
    ["2.0.0-alpha.beta", "2.0.0-alpha.1", true],
    ["2.0.0-alpha.1", "2.0.0-alpha.beta", false],
    ["2.0.0-x-y", "2.0.0-x", true],
    ["2.0.0+build.9", "2.0.0", false],
    ["2.0", "2.0.0", false],
    ["2.0.0", "2.0", false],
    ["10.0", "9.9", true],
    ["2.0.0-alpha.4", "2.0.0-alpha.3", true],
    ["2.0.0-alpha.3", "2.0.0-alpha.3", false],
    ["2.07", "2.7", false],
    ["2.0.0-alpha.10", "2.0.0-alpha.9", true],
    ["1.9", "1.10", false],
    ["2..1", "2.0.1", false],
  ])("%s newer than %s: %s", (a, b, newer) => {
    expect(versionNewer(a, b)).toBe(newer);
  });
});

describe("service address rule", () => {
  it.each([
    ["https://svc.example", "https://svc.example"],
    ["https://svc.example/", "https://svc.example"],
    ["https://svc.example:8443", "https://svc.example:8443"],
    ["http://127.0.0.1:9000", "http://127.0.0.1:9000"],
    ["http://localhost:9000/", "http://localhost:9000"],
    ["http://[::1]:9000", "http://[::1]:9000"],
    ["http://svc.example", null],
    ["http://10.0.0.5:80", null],
    ["http://127.0.0.1.evil.example", null],
    ["https://user:pw@svc.example", null],
    ["https://svc.example/api", null],
    ["https://svc.example?x=1", null],
    ["https://svc.example#a", null],
    ["https://svc.example:0", null],
    ["https://svc.example:70000", null],
    ["https://", null],
    ["HTTPS://svc.example", null],
    ["ftp://svc.example", null],
    ["javascript:alert(1)", null],
    ["https://svc.example//", null],
  ])("%s gives %s", (setting, base) => {
    expect(allowedServiceBase(setting)).toBe(base);
  });

  it("falls back to the built-in address, with a log line that does not repeat the setting", async () => {
    const host = new FakeHost().on("applog", () => null);
    for (const [setting, expected] of [
      ["http://user:secret@svc.example", "https://zorv.quillonhouse.com"],
      ["", "https://zorv.quillonhouse.com"],
      ["http://127.0.0.1:5000/", "http://127.0.0.1:5000"],
    ] as const) {
      vi.resetModules();
      (await import("../core/storage")).useStorage({ getItem: () => setting, setItem: () => undefined });
      (await import("../host/bridge")).setHostTransport(host);
      expect((await import("./service_base")).serviceBaseUrl()).toBe(expected);
    }
    const lines = host.calls.map((c) => String(c.args.line));
    expect(lines).toHaveLength(1);
    expect(lines[0]).not.toContain("secret");
  });
});

describe("stored account record", () => {
  it.each([
    [{ email: "a@b", tier: "free" }, true],
    [{ email: "a@b", tier: "free", token: "t" }, true],
    [{ email: "a@b" }, false],
    [{ email: 1, tier: "free" }, false],
    [["a@b", "free"], false],
    [null, false],
    ["a@b", false],
  ])("%j is an account record: %s", (value, ok) => {
    expect(isStoredAccount(value)).toBe(ok);
  });
});

describe("service client and account line", () => {
  let stored: Map<string, string>;
  let host: FakeHost;
  let keyring: string | null;

  async function load() {
    vi.resetModules();
    (await import("../core/storage")).useStorage({
      getItem: (k) => stored.get(k) ?? null,
      setItem: (k, v) => void stored.set(k, v),
      removeItem: (k) => void stored.delete(k),
    });
    (await import("../host/bridge")).setHostTransport(host);
    document.body.replaceChildren();
    const container = document.createElement("div");
    document.body.append(container);
    const line = await import("../pages/settings/account_line");
    await line.accountWidget(container, "2.0.0-alpha.3");
    return container;
  }
  const q = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;
  const requests = () => host.calls.filter((c) => c.name === "service_request").map((c) => c.args);
  const settle = () => new Promise((r) => setTimeout(r, 0));

  beforeEach(() => {
    stored = new Map([["zorv.domain", "http://127.0.0.1:7000/"]]);
    keyring = null;
    host = new FakeHost()
      .on("applog", () => null)
      .on("account_secret_read", () => keyring)
      .on("account_secret_store", ({ token }) => {
        keyring = String(token) || null;
        return true;
      });
  });

  it("signs in, keeps the account out of local storage, shows the e-mail as text and sends the token only while signed in", async () => {
    host.on("service_request", ({ path }) =>
      path === "/api/update/latest.json"
        ? { status: 200, body: JSON.stringify({ version: "2.0.0-alpha.3" }) }
        : { status: 200, body: JSON.stringify({ token: "tok-1", email: "<b>x</b>@y.z", tier: "pro" }) },
    );
    const line = await load();
    q("ac-up").click();
    await settle();
    expect(q("ac-msg").textContent).toBe("You are up to date (or offline).");

    q<HTMLInputElement>("ac-e").value = "  me@y.z ";
    q<HTMLInputElement>("ac-p").value = " pw ";
    q("ac-in").click();
    await settle();
    expect(line.textContent).toContain("<b>x</b>@y.z · pro");
    expect(line.querySelector("b")?.textContent).toBe("Account");
    expect([...stored.keys()]).toEqual(["zorv.domain"]);
    expect(JSON.parse(keyring!)).toEqual({ token: "tok-1", email: "<b>x</b>@y.z", tier: "pro" });
    expect(q("ac-session")).toBeNull();
    q("ac-up").click();
    await settle();
    q("ac-out").click();
    await settle();
    expect(stored.has("zorv.account")).toBe(false);
    expect(keyring).toBeNull();
    q("ac-up").click();
    await settle();

    const sent = requests();
    expect(sent.map((r) => [r.path, r.token])).toEqual([
      ["/api/update/latest.json", null],
      ["/api/auth/login", null],
      ["/api/update/latest.json", "tok-1"],
      ["/api/update/latest.json", null],
    ]);
    expect(sent[1]).toMatchObject({ base: "http://127.0.0.1:7000", method: "POST" });
    expect(sent[1]!.body).toBe(JSON.stringify({ email: "me@y.z", password: " pw " }));
  });

  it.each([
    [{ status: 401, body: JSON.stringify({ error: "Wrong password" }) }, "Wrong password"],
    [{ status: 500, body: "<html>" }, "Sign-in failed (500)"],
    [
      { status: 200, body: JSON.stringify({ email: "a@b", tier: "free" }) },
      "The service answered without a sign-in token.",
    ],
    [
      { status: 200, body: JSON.stringify({ token: 7, email: "a@b", tier: "free" }) },
      "The service answered without a sign-in token.",
    ],
    [
      { status: 200, body: JSON.stringify({ token: "t", tier: "free" }) },
      "The service's sign-in answer could not be read: it names no account.",
    ],
    [
      { status: 200, body: JSON.stringify({ token: "t", email: " ", tier: "free" }) },
      "The service's sign-in answer could not be read: it names no account.",
    ],
    [
      { status: 301, body: JSON.stringify({ token: "t", email: "a@b", tier: "free" }) },
      "The service has moved (HTTP 301).",
    ],
    [new Error("The service did not answer in time."), "The service did not answer in time."],
  ])("a refused sign-in (%j) shows %s and stays signed out", async (reply, text) => {
    host.on("service_request", () => (reply instanceof Error ? Promise.reject(reply) : reply));
    await load();
    q("ac-reg").click();
    await settle();
    expect(q("ac-msg").textContent).toBe(text);
    expect(q("ac-in")).not.toBeNull();
    expect(stored.has("zorv.account")).toBe(false);
    expect(keyring).toBeNull();
  });

  it("disables the line's buttons while its request runs", async () => {
    let answer: (v: unknown) => void = () => undefined;
    host.on("service_request", () => new Promise((r) => (answer = r)));
    await load();
    q("ac-in").click();
    await settle();
    expect([q<HTMLButtonElement>("ac-in").disabled, q<HTMLButtonElement>("ac-up").disabled]).toEqual([true, true]);
    q("ac-in").click();
    answer({ status: 403, body: "{}" });
    await settle();
    expect(requests()).toHaveLength(1);
    expect(q<HTMLButtonElement>("ac-in").disabled).toBe(false);
  });

  it.each([
    [
      { status: 200, body: JSON.stringify({ version: "2.0.0-alpha.4" }) },
      "Version 2.0.0-alpha.4 is available at http://127.0.0.1:7000/download",
    ],
    [{ status: 500, body: JSON.stringify({ error: "down" }) }, "You are up to date (or offline)."],
    [{ status: 200, body: JSON.stringify({ version: 3 }) }, "You are up to date (or offline)."],
    [{ status: 200, body: "not json" }, "You are up to date (or offline)."],
    [{ status: 302, body: "" }, "The service has moved (HTTP 302)."],
    [
      new Error("The service is not trusted (its certificate failed the check)."),
      "The service is not trusted (its certificate failed the check).",
    ],
  ])("the update answer %j shows %s", async (reply, text) => {
    host.on("service_request", () => (reply instanceof Error ? Promise.reject(reply) : reply));
    await load();
    q("ac-up").click();
    await settle();
    expect(q("ac-msg").textContent).toBe(text);
  });

  it("brings the keyring's account back, moving an earlier version's stored record into it; a record without a token, or of the wrong shape, is no account", async () => {
    host.on("service_request", () => ({ status: 200, body: "{}" }));
    keyring = JSON.stringify({ token: "tok-1", email: "k@b", tier: "pro" });
    expect((await load()).textContent).toContain("k@b · pro");

    stored.set("zorv.account", JSON.stringify({ email: "a@b", tier: "free" }));
    keyring = "tok-2";
    const line = await load();
    expect(line.textContent).toContain("a@b · free");
    q("ac-up").click();
    await settle();
    expect(requests()[0]!.token).toBe("tok-2");
    expect(stored.has("zorv.account")).toBe(false);
    expect(JSON.parse(keyring)).toEqual({ token: "tok-2", email: "a@b", tier: "free" });

    keyring = null;
    host.on("account_secret_read", () => Promise.reject(new Error("The desktop keyring is not available.")));
    await load();
    expect(q("ac-in")).not.toBeNull();
    expect(stored.has("zorv.account")).toBe(false);

    stored.set("zorv.account", JSON.stringify({ token: "old" }));
    await load();
    expect(q("ac-in")).not.toBeNull();
  });

  it("signs in with Enter in the password field", async () => {
    host.on("service_request", () => ({
      status: 200,
      body: JSON.stringify({ token: "t", email: "a@b", tier: "free" }),
    }));
    const line = await load();
    q<HTMLInputElement>("ac-e").value = "a@b";
    q<HTMLInputElement>("ac-p").value = "pw";
    q("ac-p").dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    await settle();
    expect(requests().map((r) => r.path)).toEqual(["/api/auth/login"]);
    expect(line.textContent).toContain("a@b · free");
  });

  it("keeps the token in memory for the session when the keyring cannot store it, and says so", async () => {
    host.on("account_secret_store", () => Promise.reject(new Error("The desktop keyring is not available.")));
    host.on("service_request", ({ path }) =>
      path === "/api/auth/login"
        ? { status: 200, body: JSON.stringify({ token: "tok-3", email: "a@b", tier: "free" }) }
        : { status: 200, body: "{}" },
    );
    await load();
    q("ac-in").click();
    await settle();
    q("ac-up").click();
    await settle();
    expect(requests()[1]!.token).toBe("tok-3");
    expect([...stored.values()].join()).not.toMatch(/tok-3|a@b/);
    expect(host.calls.some((c) => c.name === "applog" && String(c.args.line).includes("session only"))).toBe(true);
    expect(q("ac-session").textContent).toBe("Signed in for this session only: no desktop keyring found.");
    q("ac-out").click();
    await settle();
    expect(q("ac-session")).toBeNull();
  });
});
