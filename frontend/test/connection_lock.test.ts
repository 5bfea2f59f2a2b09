import { test } from "node:test";
import assert from "node:assert/strict";
import { LockManagerLike, backgroundLockName, holdForWindow, whenBackgroundGone } from "../src/background/connection_lock";
import { settleMany } from "./support";

// Exclusive locks granted in request order; `steal` takes a held lock over. A holder's callback
// result is the promise that keeps the lock; `end(name)` makes the current holder's realm go.
class FakeLocks implements LockManagerLike {
  private readonly held = new Map<string, () => void>();
  private readonly waiting = new Map<string, Array<() => void>>();

  request(name: string, options: { steal?: boolean }, callback: () => unknown): Promise<unknown> {
    return new Promise((resolve) => {
      const grant = () => {
        const result = callback();
        if (result instanceof Promise) this.held.set(name, () => resolve(undefined));
        else {
          resolve(result);
          this.release(name);
        }
      };
      if (!this.held.has(name) || options.steal) grant();
      else this.waiting.set(name, [...(this.waiting.get(name) ?? []), grant]);
    });
  }

  end(name: string): void {
    this.held.get(name)?.();
    this.release(name);
  }

  private release(name: string): void {
    this.held.delete(name);
    const next = this.waiting.get(name)?.shift();
    next?.();
  }
}

test("a window hears that its background is gone only once the background lets the window's lock go", async () => {
  const locks = new FakeLocks();
  assert.equal(await holdForWindow(locks, "w-1"), true);
  let gone = false;
  void whenBackgroundGone(locks, "w-1").then(() => (gone = true));
  await settleMany();
  assert.equal(gone, false, "the background still holds the lock");
  locks.end(backgroundLockName("w-1"));
  await settleMany();
  assert.equal(gone, true);
});

test("without Web Locks, or when the engine refuses them, the background holds nothing and nobody waits", async () => {
  const refusing: LockManagerLike = { request: () => Promise.reject(new Error("Context's origin is opaque")) };
  const throwing: LockManagerLike = {
    request: () => {
      throw new Error("no locks here");
    },
  };
  for (const manager of [undefined, refusing, throwing]) {
    assert.equal(await holdForWindow(manager, "w-1"), false);
    let gone = false;
    void whenBackgroundGone(manager, "w-1").then(() => (gone = true));
    await settleMany();
    assert.equal(gone, false);
  }
});
