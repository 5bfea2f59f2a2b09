import { test } from "node:test";
import assert from "node:assert/strict";
import { adaptInjected, bridge, setBridge, BRIDGE_GLOBAL, InjectedBridge } from "../src/host/bridge";

test("the injected global is adapted: commands, event payloads, emits and the window's label", async () => {
  const invoked: unknown[] = [];
  const emitted: unknown[] = [];
  let handler: ((e: { event: string; id: number; payload: unknown }) => void) | undefined;
  const targets: unknown[] = [];
  let unlistened = false;
  const injected: InjectedBridge = {
    core: {
      invoke: async (command, args) => {
        invoked.push([command, args]);
        if (command === "fails") throw "no such window";
        return "macos";
      },
    },
    event: {
      listen: async (_event, h, options) => {
        handler = h;
        targets.push(options?.target);
        return () => {
          unlistened = true;
        };
      },
      emit: async (event, payload) => {
        emitted.push([event, payload]);
      },
    },
    window: { getCurrentWindow: () => ({ label: "assistant-1" }) },
  };
  (globalThis as Record<string, unknown>)[BRIDGE_GLOBAL] = injected;
  setBridge(undefined);
  try {
    const b = bridge();
    assert.equal(b.label, "assistant-1");
    assert.equal(await b.invoke("get_platform_type"), "macos");
    await assert.rejects(b.invoke("fails", { label: "x" }), (e) => e === "no such window");
    assert.deepEqual(invoked, [["get_platform_type", {}], ["fails", { label: "x" }]]);

    const payloads: unknown[] = [];
    const unlisten = await b.listen("pellory://ready", (p) => payloads.push(p), { kind: "any" });
    handler!({ event: "pellory://ready", id: 3, payload: { label: "main" } });
    assert.deepEqual(payloads, [{ label: "main" }]);
    unlisten();
    assert.ok(unlistened);
    // The listen target goes to the shell, which delivers by it; none means any target.
    await b.listen("window:resized", () => undefined, { kind: "window", label: "assistant-1" });
    await b.listen("shortcut-event", () => undefined);
    assert.deepEqual(targets, [{ kind: "any" }, { kind: "window", label: "assistant-1" }, { kind: "any" }]);

    await b.emit("relay", { port: 1 });
    assert.deepEqual(emitted, [["relay", { port: 1 }]]);
    assert.equal(adaptInjected(injected).label, "assistant-1");
  } finally {
    delete (globalThis as Record<string, unknown>)[BRIDGE_GLOBAL];
    setBridge(undefined);
  }
});
