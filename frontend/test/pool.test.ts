import { test } from "node:test";
import assert from "node:assert/strict";
import { HeartbeatWatch, PooledPage, WindowPool } from "../src/windows/pool";
import { WindowCreator } from "../src/windows/create";
import { readQuery } from "../src/startup/query";
import { rootLogger } from "../src/host/log";
import { Result } from "../src/util/result";
import { ErrorObject } from "../src/rpc/errors";
import { FakeBridge, captureLogs, settleMany } from "./support";

// Pages that answer or ignore the background's requests.
function page(log: string[], id: string, answer = true): PooledPage {
  return {
    request: async (action, data) => {
      log.push(`${id} ${action}${data === undefined ? "" : ` ${JSON.stringify(data)}`}`);
      const ok: Result<unknown, ErrorObject> = { status: "ok", data: null };
      return answer ? ok : { status: "error", error: { name: "TimeoutWaitingForRPCResponseException", message: "t" } };
    },
  };
}

function pool(log: string[], options: { answer?: boolean } = {}) {
  let n = 0;
  const created: Array<[string, unknown]> = [];
  const p: WindowPool = new WindowPool({
    logger: rootLogger,
    newLabel: () => `w-${++n}`,
    customInjection: async () => false,
    createWindow: async (id, injection) => {
      created.push([id, injection]);
      queueMicrotask(() => p.windowConnected(id, page(log, id, options.answer ?? true)));
      return { status: "ok", data: null };
    },
  });
  return { pool: p, created };
}

test("a free window is reused for any kind and keeps the kind it was made with", async () => {
  const log: string[] = [];
  const { pool: p, created } = pool(log);
  const first = await p.openApp({ name: "assistant" }, { kind: "popup" });
  assert.deepEqual(first, { status: "ok", data: "w-1" });
  const second = await p.openApp({ name: "card" }, { kind: "regular" });
  assert.deepEqual(second, { status: "ok", data: "w-2" }, "the first window is still active");
  await p.disposeApp("w-1");
  const third = await p.openApp({ name: "notes", settings: { resizable: true } }, { kind: "regular" });
  assert.deepEqual(third, { status: "ok", data: "w-1" });
  assert.deepEqual(created, [
    ["w-1", { kind: "popup" }],
    ["w-2", { kind: "regular" }],
  ]);
  assert.deepEqual(log, [
    'w-1 placeApp {"name":"assistant","displayName":"assistant","settings":{"resizable":false}}',
    'w-2 placeApp {"name":"card","displayName":"card","settings":{"resizable":false}}',
    "w-1 disposeApp",
    'w-1 placeApp {"name":"notes","displayName":"notes","settings":{"resizable":true}}',
  ]);
  p.stop();
});

test("active windows are pinged and reported orphaned once, at the third unanswered ping in a row", async () => {
  const logs = captureLogs();
  const log: string[] = [];
  const { pool: p } = pool(log, { answer: false });
  await p.openApp({ name: "assistant" }, { kind: "popup" });
  for (let i = 0; i < 4; i++) await p.ping();
  assert.deepEqual(logs.texts("error").filter((t) => t.startsWith("Orphaned")), [
    "Orphaned window detected: assistant(w-1) failed to respond to heartbeat 3 times",
  ]);
  await p.disposeApp("w-1");
  const before = log.length;
  await p.ping();
  assert.equal(log.length, before, "free windows are not pinged");
  logs.stop();
  p.stop();
});

test("a window that hears no ping for 90 s reports it once, naming a likely suspend", () => {
  const logs = captureLogs();
  let now = 0;
  const watch = new HeartbeatWatch(rootLogger, () => now);
  const cases: Array<[number, "check" | "ping", string[]]> = [
    [30_000, "check", []],
    [60_000, "check", []],
    [90_000, "check", []],
    [120_000, "check", ["No heartbeats received from background for 120000ms (likely suspend: false)"]],
    [150_000, "check", []],
    [151_000, "ping", []],
    [300_000, "check", ["No heartbeats received from background for 149000ms (likely suspend: true)"]],
  ];
  for (const [at, action, warnings] of cases) {
    now = at;
    const before = logs.texts("warn").length;
    if (action === "check") watch.check();
    else watch.pinged();
    assert.deepEqual(logs.texts("warn").slice(before), warnings, `${action} at ${at}`);
  }
  logs.stop();
});

test("the main window creates a window with the kind's options and configuration", async () => {
  const bridge = new FakeBridge("main").install();
  const query = readQuery("backgroundWorkerMode=shared-worker&backendEnvironment=prod&devToolsMode=open-all", () => undefined);
  const creator = new WindowCreator({ label: "main", query, bridge, logger: rootLogger });
  await creator.create({ id: "w-9", injectionOptions: { kind: "documentOverlay" } });
  assert.deepEqual(bridge.commands(), [
    "plugin:webview|create_webview_window",
    "webview_window_apply_additional_configuration_by_label",
    "open_devtools_by_label",
  ]);
  assert.deepEqual(bridge.calls[0].args, {
    options: {
      label: "w-9",
      url: "vellorane://localhost/index.html?id=w-9&backgroundWorkerMode=shared-worker&backendEnvironment=prod&devToolsMode=open-all",
      title: "Webview w-9",
      width: 0,
      height: 0,
      x: 0,
      y: 0,
      transparent: true,
      decorations: false,
      resizable: false,
      shadow: false,
      visible: false,
      acceptFirstMouse: true,
      devtools: true,
      skipTaskbar: true,
      visibleOnAllWorkspaces: false,
    },
  });
  assert.deepEqual(bridge.calls[1].args, {
    label: "w-9",
    config: {
      prevents_activation: true,
      allows_cursor_interaction_when_inactive: true,
      hides_when_application_deactivates: false,
      focus_policy: "keyOnly",
    },
  });
  assert.deepEqual(bridge.calls[2].args, { label: "w-9" });
});

test("window creation fails on a creation error, and in frame mode after 5 s without readiness", async (t) => {
  const bridge = new FakeBridge("main").install();
  bridge.answers["plugin:webview|create_webview_window"] = () => Promise.reject("label taken");
  const shared = readQuery("backgroundWorkerMode=shared-worker", () => undefined);
  await assert.rejects(new WindowCreator({ label: "main", query: shared, bridge, logger: rootLogger }).create({ id: "w-1" }), /label taken/);

  t.mock.timers.enable({ apis: ["setTimeout"] });
  const ok = new FakeBridge("main").install();
  const frame = readQuery("backgroundWorkerMode=iframe", () => undefined);
  const connection = new MessageChannel();
  const creator = new WindowCreator({
    label: "main",
    query: frame,
    bridge: ok,
    logger: rootLogger,
    openBackgroundConnection: async () => connection.port1,
  });
  const pending = creator.create({ id: "w-2", injectionOptions: { kind: "popup" } });
  await settleMany();
  t.mock.timers.tick(5_000);
  await assert.rejects(pending, /Webview creation timed out/);

  // With the window's ready event it succeeds.
  const next = creator.create({ id: "w-3" });
  await settleMany();
  ok.deliver("pellory://ready", { windowId: "w-3" });
  await next;
  connection.port1.close();
  connection.port2.close();
});
