import { test } from "node:test";
import assert from "node:assert/strict";
import { acceptHandshakes, FrameWindow, HandshakeEvent } from "../src/background/frame_page";
import { rootLogger } from "../src/host/log";
import { captureLogs } from "./support";

test("the background frame takes a handshake only from its parent at exactly the page origin", () => {
  const replies: unknown[] = [];
  const parent = { postMessage: (m: unknown, origin: string) => replies.push([m, origin]) };
  const stranger = { postMessage: (m: unknown) => replies.push(["stranger", m]) };
  let listener: ((e: HandshakeEvent) => void) | undefined;
  const self: FrameWindow = { parent, addEventListener: (_, l) => (listener = l), removeEventListener: () => undefined };
  const served: MessagePort[] = [];
  acceptHandshakes(rootLogger, (p) => served.push(p), self);
  const { port1, port2 } = new MessageChannel();
  const handshake = { type: "FROM_HOST", message: "handshake" };
  const cases: Array<{ name: string; event: HandshakeEvent; reply?: unknown; served: number; log?: [string, string] }> = [
    {
      name: "a foreign origin with the same last two host labels",
      event: { source: parent, origin: "vellorane://evil.localhost", data: handshake, ports: [port2] },
      served: 0,
      log: ["warn", "Unexpected message event from unknown origin"],
    },
    {
      name: "another sender at the page origin",
      event: { source: stranger, origin: "vellorane://localhost", data: handshake, ports: [port2] },
      served: 0,
      log: ["warn", "Unexpected message event from unknown origin"],
    },
    {
      name: "a handshake without a port",
      event: { source: parent, origin: "vellorane://localhost", data: handshake, ports: [] },
      served: 0,
      log: ["warn", "MessagePort missing in handshake event"],
    },
    {
      name: "another message from the parent",
      event: { source: parent, origin: "vellorane://localhost", data: { type: "FROM_HOST", message: "hi" }, ports: [] },
      reply: [{ type: "FROM_WORKER", message: "Unexpected message event", delivery: false }, "vellorane://localhost"],
      served: 0,
      log: ["error", "Unexpected message event from the parent window"],
    },
    {
      name: "the parent's handshake",
      event: { source: parent, origin: "vellorane://localhost", data: handshake, ports: [port2] },
      reply: [{ type: "FROM_WORKER", message: "Ok", delivery: true }, "vellorane://localhost"],
      served: 1,
    },
  ];
  for (const c of cases) {
    const logs = captureLogs();
    replies.length = 0;
    served.length = 0;
    listener!(c.event);
    assert.deepEqual(replies, c.reply ? [c.reply] : [], c.name);
    assert.equal(served.length, c.served, c.name);
    assert.deepEqual(logs.records.map((r) => [r.level, r.text]), c.log ? [c.log] : [], c.name);
    logs.stop();
  }
  port1.close();
});
