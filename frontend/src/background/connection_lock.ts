// How a window notices that its background is gone. The background holds one Web Lock for each
// window connected to it, from the connection on and for as long as the background realm lives;
// the window asks for the same lock, and is given it only once the background has let it go.

export interface LockManagerLike {
  request(name: string, options: { mode?: "exclusive"; steal?: boolean }, callback: () => unknown): Promise<unknown>;
}

export const backgroundLockName = (label: string): string => `pellory-background:${label}`;

export function locks(): LockManagerLike | undefined {
  return (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks;
}

// Background side: settles once the lock is held (at once without Web Locks). A newer connection
// of the same window takes the lock over.
export function holdForWindow(manager: LockManagerLike | undefined, label: string): Promise<void> {
  if (!manager) return Promise.resolve();
  return new Promise<void>((held) => {
    manager
      .request(backgroundLockName(label), { mode: "exclusive", steal: true }, () => {
        held();
        return new Promise<void>(() => undefined);
      })
      .catch(() => undefined);
  });
}

// Window side: settles when the background that holds the window's lock is gone; never without
// Web Locks.
export function whenBackgroundGone(manager: LockManagerLike | undefined, label: string): Promise<void> {
  if (!manager) return new Promise<void>(() => undefined);
  return manager.request(backgroundLockName(label), { mode: "exclusive" }, () => undefined).then(() => undefined);
}
