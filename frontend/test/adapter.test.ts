import { test } from "node:test";
import assert from "node:assert/strict";
import { WindowHostAdapter } from "../src/adapter/adapter";
import { rootLogger } from "../src/host/log";
import { SizeCoalescer } from "../src/adapter/fit_content";
import { FakeBridge, captureLogs, settleMany } from "./support";

test("click-through goes to the host only when it changes", async () => {
  const cases: Array<{ values: boolean[]; sent: boolean[] }> = [
    { values: [false], sent: [] },
    { values: [true, true], sent: [true] },
    { values: [true, false, true], sent: [true, false, true] },
  ];
  for (const c of cases) {
    const bridge = new FakeBridge("w-1").install();
    const adapter = new WindowHostAdapter("w-1", "macos", rootLogger);
    for (const v of c.values) await adapter.setClickThroughTransparency(v);
    const sent = bridge.calls.filter((x) => x.command === "set_ignore_cursor_events").map((x) => x.args?.ignore);
    assert.deepEqual(sent, c.sent, JSON.stringify(c.values));
  }
});

test("a window is placed by its frame, one pixel further left when decorated or shadowed", async () => {
  const cases = [
    { decorated: false, shadow: false, expect: { x: Math.round(100.6 - 3), y: 201 } },
    { decorated: false, shadow: true, expect: { x: Math.round(100.6 - 4), y: 201 } },
    { decorated: true, shadow: false, expect: { x: Math.round(100.6 - 4), y: 201 } },
  ];
  for (const c of cases) {
    const bridge = new FakeBridge("w-1").install();
    bridge.answers = {
      "plugin:window|inner_position": () => ({ x: 13, y: 40 }),
      "plugin:window|outer_position": () => ({ x: 10, y: 20 }),
      "plugin:window|is_decorated": () => c.decorated,
    };
    const adapter = new WindowHostAdapter("w-1", "macos", rootLogger);
    if (c.shadow) await adapter.setShadow(true);
    await adapter.updateWindowPosition({ x: 100.6, y: 200.5 });
    const set = bridge.calls.find((x) => x.command === "plugin:window|set_position");
    assert.deepEqual(set?.args, { label: "w-1", value: { Physical: c.expect } }, JSON.stringify(c));
  }
});

test("a failed show is logged and answered as a failure; host errors of queries become error results", async () => {
  const bridge = new FakeBridge("w-1").install();
  bridge.answers = {
    "plugin:window|show": () => Promise.reject("not allowed"),
    get_dock_position: () => Promise.reject("no dock"),
  };
  const adapter = new WindowHostAdapter("w-1", "macos", rootLogger);
  await assert.rejects(adapter.showWindow(), /Failed to show window/);
  await assert.rejects(Promise.resolve(adapter.operations().getDockPosition(undefined)), /no dock/);
});

test("shortcut registration checks its text and scope, and global ones go to the host", async () => {
  const bridge = new FakeBridge("w-1").install();
  const adapter = new WindowHostAdapter("w-1", "macos", rootLogger);
  assert.deepEqual(await adapter.registerShortcut("", "e", "local"), { status: "error", error: "Shortcut string is required" });
  assert.deepEqual(await adapter.registerShortcut("Cmd+K", "e", "elsewhere"), {
    status: "error",
    error: "Attempted to register a global shortcut as local",
  });
  await adapter.registerShortcut("Cmd+K", "e", "global");
  assert.deepEqual(bridge.calls.at(-1), { command: "register_shortcut", args: { shortcutString: "Cmd+K", eventName: "e" } });
  await settleMany();
});

test("content sizes are sent once per frame, at once while frames do not come, and failures are logged", async () => {
  const logs = captureLogs();
  const frames: Array<() => void> = [];
  let atOnce = false;
  const sent: string[] = [];
  const coalescer = new SizeCoalescer(
    { requestFrame: (cb) => frames.push(cb), sendAtOnce: () => atOnce },
    async (s) => {
      sent.push(`${s.width}x${s.height}`);
      if (s.width === 0) throw new Error("no");
    },
    rootLogger,
  );
  coalescer.update({ width: 10, height: 10 });
  coalescer.update({ width: 20, height: 10 });
  assert.deepEqual(sent, []);
  assert.equal(frames.length, 1);
  frames.shift()!();
  assert.deepEqual(sent, ["20x10"]);
  atOnce = true;
  coalescer.update({ width: 0, height: 0 });
  assert.deepEqual(sent, ["20x10", "0x0"]);
  await settleMany();
  assert.deepEqual(logs.texts("error"), ["Failed to update window size."]);
  logs.stop();
});
