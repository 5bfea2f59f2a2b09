import { test } from "node:test";
import assert from "node:assert/strict";
import { IdGenerator, MAX_COUNTER } from "../src/rpc/ids";

test("ids count up in hexadecimal from 1 under one UUID", () => {
  const ids = new IdGenerator(() => "u1");
  const made = Array.from({ length: 16 }, () => ids.next());
  assert.equal(made[0], "u1-1");
  assert.equal(made[1], "u1-2");
  assert.equal(made[9], "u1-a");
  assert.equal(made[15], "u1-10");
});

test("past the largest safe integer the next id draws a new UUID and restarts at 0", () => {
  const uuids = ["u1", "u2"];
  const ids = new IdGenerator(() => uuids.shift()!, MAX_COUNTER - 1);
  assert.equal(ids.next(), `u1-${MAX_COUNTER.toString(16)}`);
  assert.equal(ids.next(), "u2-0");
  assert.equal(ids.next(), "u2-1");
});

test("default ids are a lower-case UUID and a counter", () => {
  assert.match(new IdGenerator().next(), /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}-1$/);
});
