import { test } from "node:test";
import assert from "node:assert/strict";
import { ConnectorRelay, RelayHost } from "../src/connector/relay";
import { rootLogger } from "../src/host/log";
import { Result } from "../src/util/result";
import { captureLogs, settleMany } from "./support";

// A host whose poll answers come from a script; the loop stops when the script runs out.
function scriptedHost(script: Array<Result<string> | "throw">) {
  const polls: string[] = [];
  const sleeps: number[] = [];
  const emitted: string[] = [];
  const host: RelayHost = {
    async getMessageForWebview(workerId) {
      polls.push(workerId);
      const next = script.shift();
      if (next === undefined || next === "throw") throw new Error("bridge gone");
      return next;
    },
    async emitMessageForTcpSocket(text) {
      emitted.push(text);
    },
    async sleep(ms) {
      sleeps.push(ms);
    },
  };
  return { host, polls, sleeps, emitted };
}

// A text nested deeper than the port can carry is dropped like one that is not JSON, and the
// loop goes on.
test("client messages are parsed once and posted to the connector; what cannot be read or posted is dropped", async (t) => {
  const logs = captureLogs();
  const { port1, port2 } = new MessageChannel();
  t.after(() => (logs.stop(), port2.close()));
  const seen: unknown[] = [];
  port2.addEventListener("message", (e) => seen.push(e.data));
  port2.start();
  const deep = `{"id":"d-1","type":"request","action":"echo","data":${"[".repeat(50_000)}${"]".repeat(50_000)}}`;
  const s = scriptedHost([
    { status: "ok", data: '{"id":"a-1","type":"request","action":"handshake","data":{}}' },
    { status: "ok", data: "not json" },
    { status: "ok", data: deep },
    { status: "ok", data: '{"id":"a-2","type":"request","action":"echo","data":5}' },
  ]);
  const relay = new ConnectorRelay(port1, s.host, rootLogger);
  await relay.poll();
  await settleMany();
  assert.deepEqual(seen, [
    { id: "a-1", type: "request", action: "handshake", data: {} },
    { id: "a-2", type: "request", action: "echo", data: 5 },
  ]);
  assert.equal(new Set(s.polls).size, 1, "one worker id for the page's life");
  assert.deepEqual(s.sleeps, []);
  assert.deepEqual(logs.texts("error"), [
    "Dropped a companion message of 8 characters that is not JSON",
    `Dropped a companion message of ${deep.length} characters that cannot be handed to the connector`,
    "Polling for companion messages stopped:",
  ]);
  relay.dispose();
});

test("error answers are logged each time and back off from 100 ms, doubling to 5 s, reset by an answer", async () => {
  const logs = captureLogs();
  const { port1, port2 } = new MessageChannel();
  const failure: Result<string> = { status: "error", error: "Operation was cancelled by a new call" };
  const s = scriptedHost([
    failure,
    failure,
    failure,
    ...Array(6).fill(failure),
    { status: "ok", data: "{}" },
    failure,
  ]);
  const relay = new ConnectorRelay(port1, s.host, rootLogger);
  await relay.poll();
  assert.deepEqual(s.sleeps, [100, 200, 400, 800, 1600, 3200, 5000, 5000, 5000, 100]);
  const errors = logs.records.filter((r) => r.level === "error" && r.text.startsWith("Unexpected error"));
  assert.equal(errors.length, 10);
  assert.equal(errors[0].text, "Unexpected error while getting message for webview:Operation was cancelled by a new call");
  assert.equal(errors[0].delivery, true);
  logs.stop();
  relay.dispose();
  port2.close();
});

test("what the connector posts goes to the host as JSON text", async () => {
  const { port1, port2 } = new MessageChannel();
  const s = scriptedHost([]);
  const relay = new ConnectorRelay(port1, s.host, rootLogger);
  port2.postMessage({ id: "c-1", type: "response", action: "handshake", data: { status: "success", data: { options: {} } } });
  await settleMany();
  assert.deepEqual(s.emitted, ['{"id":"c-1","type":"response","action":"handshake","data":{"status":"success","data":{"options":{}}}}']);
  relay.dispose();
  port2.close();
});
