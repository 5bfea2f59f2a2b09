import { test } from "node:test";
import assert from "node:assert/strict";
import { replacePorts, restorePorts } from "../src/windows/port_placeholders";
import { RelayEvents, RelayEventBus, WindowRelay } from "../src/windows/relay";
import { RpcEndpoint } from "../src/rpc/endpoint";
import { isMessagePort } from "../src/util/ports";
import { rootLogger } from "../src/host/log";
import { captureLogs, settleMany } from "./support";

test("one port met twice in a message gets one placeholder, and comes back as one port", () => {
  const { port1, port2 } = new MessageChannel();
  const held: string[] = [];
  let n = 0;
  const copy = replacePorts({ a: port1, list: [port1, port2], n: 1 }, isMessagePort, (id) => held.push(id), () => `port_${++n}`) as any;
  assert.deepEqual(copy, {
    a: { type: "MessagePort", id: "port_1" },
    list: [
      { type: "MessagePort", id: "port_1" },
      { type: "MessagePort", id: "port_2" },
    ],
    n: 1,
  });
  assert.deepEqual(held, ["port_1", "port_2"]);
  const made: string[] = [];
  const { message, transfer } = restorePorts(JSON.parse(JSON.stringify(copy)), (id) => {
    made.push(id);
    return new MessageChannel().port1;
  });
  assert.deepEqual(made, ["port_1", "port_2"]);
  assert.equal(transfer.length, 2);
  assert.equal((message as any).a, (message as any).list[0]);
  for (const p of [port1, port2, ...transfer]) p.close();
});

// Page events between web views, delivered to every listener of the name, as JSON.
class Bus implements RelayEventBus {
  private listeners: Array<{ event: string; handler: (p: unknown) => void }> = [];
  async emit(event: string, payload: unknown) {
    const text = JSON.stringify(payload);
    for (const l of this.listeners.filter((l) => l.event === event)) queueMicrotask(() => l.handler(JSON.parse(text)));
  }
  async listen(event: string, handler: (p: unknown) => void) {
    const entry = { event, handler };
    this.listeners.push(entry);
    return () => (this.listeners = this.listeners.filter((l) => l !== entry));
  }
}

test("a created window reaches the background through the main window, ports and all", async () => {
  const logs = captureLogs();
  const bus = new Bus();
  // The background, behind the main window's connection for the new window.
  const background = new MessageChannel();
  let adapterAtBackground: RpcEndpoint | undefined;
  const bg = new RpcEndpoint(background.port2, {
    connect: (request: { windowId: string; hostPort: MessagePort }) => {
      adapterAtBackground = new RpcEndpoint(request.hostPort, {});
      return `hello ${request.windowId}`;
    },
  });
  const mainEnd = new WindowRelay(background.port1, "main", "w-1", RelayEvents.fromWebview, RelayEvents.fromWorker, bus, rootLogger);
  await mainEnd.start();
  // The new window's side.
  const local = new MessageChannel();
  const windowEnd = new WindowRelay(local.port1, "w-1", "main", RelayEvents.fromWorker, RelayEvents.fromWebview, bus, rootLogger);
  await windowEnd.start();
  const page = new RpcEndpoint(local.port2, {});
  const adapterChannel = new MessageChannel();
  const adapter = new RpcEndpoint(adapterChannel.port1, { showWindow: () => "shown" });

  const answer = await page.request("connect", { windowId: "w-1", hostPort: adapterChannel.port2 }, { transfer: [adapterChannel.port2] });
  assert.deepEqual(answer, { status: "ok", data: "hello w-1" });
  assert.ok(adapterAtBackground);
  assert.deepEqual(await adapterAtBackground!.request("showWindow"), { status: "ok", data: "shown" });

  // A payload for another window, or from another peer, is not taken.
  await bus.emit(RelayEvents.fromWebview, { type: "event", event: "x", targetWindowName: "w-2", windowName: "main" });
  await bus.emit(RelayEvents.fromWebview, { type: "proxy-message", portId: "port_x", event: 1, targetWindowName: "w-1", windowName: "main" });
  await bus.emit(RelayEvents.fromWebview, { type: "other", targetWindowName: "w-1", windowName: "main" });
  await settleMany();
  assert.deepEqual(logs.texts("error"), ["No local port found for ID: port_x"]);
  assert.deepEqual(logs.texts("warn"), ["Unknown message type: other"]);
  logs.stop();
  for (const e of [bg, page, adapter, adapterAtBackground!]) e.close();
  mainEnd.dispose();
  windowEnd.dispose();
});
