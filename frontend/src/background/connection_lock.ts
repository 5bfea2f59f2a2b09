// How a window notices that its background is gone. The background holds one Web Lock for each
// window connected to it, from the connection on and for as long as the background realm lives,
// and says so in its answer to the connection; the window then asks for the same lock, and is
// given it only once the background has let it go. (A realm whose origin the engine takes as
// opaque, as a shared worker of a custom scheme may be, cannot take locks: then neither side
// watches.)

export interface LockManagerLike {
  request(name: string, options: { mode?: "exclusive"; steal?: boolean }, callback: () => unknown): Promise<unknown>;
}

export const backgroundLockName = (label: string): string => `pellory-background:${label}`;

export function locks(): LockManagerLike | undefined {
  return (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks;
}

// Background side: whether the lock is held, once it is (false at once without Web Locks or when
// the request fails). A newer connection of the same window takes the lock over.
export function holdForWindow(manager: LockManagerLike | undefined, label: string): Promise<boolean> {
  if (!manager) return Promise.resolve(false);
  return new Promise<boolean>((settle) => {
    try {
      manager
        .request(backgroundLockName(label), { mode: "exclusive", steal: true }, () => {
          settle(true);
          return new Promise<void>(() => undefined);
        })
        .catch(() => settle(false));
    } catch {
      settle(false);
    }
  });
}

// Window side, for a background that holds the window's lock: settles when that background is
// gone; never without Web Locks or when the request fails.
export function whenBackgroundGone(manager: LockManagerLike | undefined, label: string): Promise<void> {
  return new Promise<void>((gone) => {
    if (!manager) return;
    try {
      manager.request(backgroundLockName(label), { mode: "exclusive" }, () => gone()).catch(() => undefined);
    } catch {
      // no watch
    }
  });
}
