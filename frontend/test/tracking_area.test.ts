import { test } from "node:test";
import assert from "node:assert/strict";
import { Region, TrackingArea, TrackingAreaHost } from "../src/adapter/tracking_area";
import { rootLogger } from "../src/host/log";
import { Result } from "../src/util/result";
import { captureLogs, settleMany } from "./support";

// A host that records commands and answers creation only when told to.
function fakeHost(createAnswer: Result<string> = { status: "ok", data: "area-1" }) {
  const sent: string[] = [];
  let answerCreate: () => void = () => undefined;
  let pointer: (p: unknown) => void = () => undefined;
  let listening = false;
  const host: TrackingAreaHost = {
    create: (options) => {
      sent.push(`create ${JSON.stringify(options)}`);
      return new Promise((resolve) => (answerCreate = () => resolve(createAnswer)));
    },
    setRect: async (id, rect) => (sent.push(`rect ${id} ${rect.x},${rect.y},${rect.width},${rect.height}`), { status: "ok", data: null }),
    setInsets: async (id, i) => (sent.push(`insets ${id} ${i.top},${i.left},${i.bottom},${i.right}`), { status: "ok", data: null }),
    delete: async (id) => (sent.push(`delete ${id}`), { status: "ok", data: null }),
    listenPointerEvents: async (handler) => {
      pointer = handler;
      listening = true;
      return () => (listening = false);
    },
  };
  return { host, sent, answer: () => answerCreate(), pointer: (p: unknown) => pointer(p), listening: () => listening };
}

const frame = (x: number): Region => ({ kind: "frame", rect: { x, y: 0, width: 10, height: 10 } });
const insets = (top: number): Region => ({ kind: "inset", insets: { top, left: 1, bottom: 2, right: 3 } });

test("a tracking area sends only what its state allows", async () => {
  type Step = "answer" | "dispose" | Region;
  const cases: Array<{ name: string; steps: Step[]; sent: string[]; state: string }> = [
    {
      name: "created, given a region and disposed before the host answers",
      steps: [frame(1), "dispose", "answer"],
      sent: ['create {"emitEnterLeave":false,"clickable":true}', "delete area-1"],
      state: "done",
    },
    {
      name: "only the last region requested in init is sent",
      steps: [frame(1), insets(4), "answer"],
      sent: ['create {"emitEnterLeave":false,"clickable":true}', "insets area-1 4,1,2,3"],
      state: "active",
    },
    {
      name: "the same region twice is sent once",
      steps: ["answer", frame(1), frame(1 + Number.EPSILON / 2), insets(4), insets(4), frame(1)],
      sent: ['create {"emitEnterLeave":false,"clickable":true}', "rect area-1 1,0,10,10", "insets area-1 4,1,2,3", "rect area-1 1,0,10,10"],
      state: "active",
    },
    {
      name: "nothing after disposal",
      steps: ["answer", "dispose", frame(2), "dispose"],
      sent: ['create {"emitEnterLeave":false,"clickable":true}', "delete area-1"],
      state: "done",
    },
  ];
  for (const c of cases) {
    const h = fakeHost();
    const area = new TrackingArea(h.host, { clickable: true }, () => undefined, rootLogger);
    for (const step of c.steps) {
      if (step === "answer") h.answer();
      else if (step === "dispose") area.dispose();
      else area.setRegion(step);
      await settleMany();
    }
    assert.deepEqual(h.sent, c.sent, c.name);
    assert.equal(area.state, c.state, c.name);
    assert.equal(h.listening(), c.state !== "done", `${c.name}: listening`);
  }
});

test("a failed creation ends the area: logged, done, later actions dropped", async () => {
  const logs = captureLogs();
  const h = fakeHost({ status: "error", error: "boom" });
  const area = new TrackingArea(h.host, {}, () => undefined, rootLogger);
  area.setRegion(frame(1));
  h.answer();
  await settleMany();
  area.setRegion(frame(2));
  area.dispose();
  await settleMany();
  assert.equal(area.state, "done");
  assert.deepEqual(h.sent, ['create {"emitEnterLeave":false,"clickable":false}']);
  assert.deepEqual(logs.texts("error"), ["Failed to create tracking area: boom"]);
  logs.stop();
});

test("pointer events pass only for the area's own id once it is active", async () => {
  const h = fakeHost();
  const got: unknown[] = [];
  const area = new TrackingArea(h.host, { emitEnterLeave: true }, (e) => got.push(e), rootLogger);
  await settleMany();
  const event = (label: string) => ({ kind: "enter", position: { x: 1, y: 2 }, window_label: label });
  h.pointer(event("area-1"));
  h.answer();
  await settleMany();
  h.pointer(event("area-2"));
  h.pointer(event("area-1"));
  assert.deepEqual(got, [{ kind: "enter", position: { x: 1, y: 2 } }]);
  area.dispose();
});
