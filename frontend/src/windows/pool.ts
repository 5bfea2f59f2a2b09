// The background's pool of windows. A window made for an app is active at once with it; it is
// free again (hidden, named "<empty>") when its app is disposed, and is reused for the next app
// whose pool key matches. Active windows are pinged; three unanswered pings in a row report the
// window as orphaned.

import { Logger } from "../host/log";
import { ErrorObject } from "../rpc/errors";
import { Result, ok, err } from "../util/result";
import { canonicalJson } from "../util/canonical";
import { randomUuid } from "../util/uuid";
import type { AppSettings } from "../adapter/adapter";

export const HEARTBEAT_INTERVAL_MS = 30_000;
export const HEARTBEAT_TIMEOUT_MS = 5_000;
export const ORPHAN_FAILURES = 3;
export const CONNECT_TIMEOUT_MS = 30_000;
export const EMPTY_APP_NAME = "<empty>";
const DEFAULT_POOL_KEY = canonicalJson({ kind: "nonFocusablePopup" });

export interface AppRequest {
  name: string;
  displayName?: string;
  settings?: AppSettings;
}

export interface PooledPage {
  request(action: string, data?: unknown, options?: { timeoutMs?: number }): Promise<Result<unknown, ErrorObject>>;
}

export interface PoolDeps {
  // Asks the main window to create a window with this label.
  createWindow(id: string, injectionOptions: Record<string, unknown>): Promise<Result<unknown, ErrorObject>>;
  // Whether the window host makes custom injections (this one never does).
  customInjection(): Promise<boolean>;
  logger: Logger;
  newLabel?: () => string;
}

interface PooledWindow {
  id: string;
  key: string;
  name: string;
  page: PooledPage | undefined;
  active: boolean;
  failures: number;
}

export class WindowPool {
  private readonly windows = new Map<string, PooledWindow>();
  private readonly connectWaiters = new Map<string, (page: PooledPage | undefined) => void>();
  private heartbeat: ReturnType<typeof setInterval> | undefined;

  constructor(private readonly deps: PoolDeps) {}

  // A window's page connected to the background.
  windowConnected(id: string, page: PooledPage): void {
    const known = this.windows.get(id);
    if (known) known.page = page;
    const waiter = this.connectWaiters.get(id);
    this.connectWaiters.delete(id);
    waiter?.(page);
  }

  windowClosed(id: string): void {
    this.windows.delete(id);
    this.updateHeartbeat();
  }

  async poolKey(injectionOptions: Record<string, unknown>): Promise<string> {
    return (await this.deps.customInjection()) ? canonicalJson(injectionOptions) : DEFAULT_POOL_KEY;
  }

  freeWindows(): string[] {
    return [...this.windows.values()].filter((w) => !w.active && w.page).map((w) => w.id);
  }

  // Places an app in a free window of the same key, or in a new window; answers its label.
  async openApp(app: AppRequest, injectionOptions: Record<string, unknown>): Promise<Result<string>> {
    const key = await this.poolKey(injectionOptions);
    const free = [...this.windows.values()].find((w) => !w.active && w.page && w.key === key);
    if (free) {
      free.active = true;
      return this.place(free, app);
    }
    const id = this.deps.newLabel?.() ?? `w-${randomUuid()}`;
    const window: PooledWindow = { id, key, name: app.name, page: undefined, active: true, failures: 0 };
    this.windows.set(id, window);
    const started = Date.now();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const connected = new Promise<PooledPage | undefined>((resolve) => {
      this.connectWaiters.set(id, resolve);
      timer = setTimeout(() => resolve(undefined), CONNECT_TIMEOUT_MS);
    }).finally(() => clearTimeout(timer));
    const created = await this.deps.createWindow(id, injectionOptions);
    if (created.status === "error") {
      this.deps.logger.error(`Failed to create window ${id} after ${Date.now() - started}ms`, created.error);
      this.windows.delete(id);
      this.connectWaiters.get(id)?.(undefined);
      this.connectWaiters.delete(id);
      return err(created.error.message);
    }
    const page = window.page ?? (await connected);
    if (!page) {
      this.windows.delete(id);
      return err(`Window ${id} did not connect`);
    }
    window.page = page;
    return this.place(window, app);
  }

  async disposeApp(id: string): Promise<void> {
    const window = this.windows.get(id);
    if (!window || !window.active) return;
    window.active = false;
    window.name = EMPTY_APP_NAME;
    window.failures = 0;
    this.updateHeartbeat();
    const r = await window.page?.request("disposeApp");
    if (r?.status === "error") this.deps.logger.error(`Failed to dispose the app of window ${id}`, r.error);
  }

  // One round of pings to the active windows.
  async ping(): Promise<void> {
    const active = [...this.windows.values()].filter((w) => w.active && w.page);
    await Promise.all(
      active.map(async (w) => {
        const r = await w.page!.request("ping", undefined, { timeoutMs: HEARTBEAT_TIMEOUT_MS });
        if (r.status === "ok") {
          w.failures = 0;
          return;
        }
        w.failures += 1;
        if (w.failures === ORPHAN_FAILURES) {
          this.deps.logger.error(
            `Orphaned window detected: ${w.name}(${w.id}) failed to respond to heartbeat ${ORPHAN_FAILURES} times`,
          );
        }
      }),
    );
  }

  stop(): void {
    if (this.heartbeat) clearInterval(this.heartbeat);
    this.heartbeat = undefined;
  }

  private async place(window: PooledWindow, app: AppRequest): Promise<Result<string>> {
    window.name = app.name;
    window.failures = 0;
    this.updateHeartbeat();
    const r = await window.page!.request("placeApp", {
      name: app.name,
      displayName: app.displayName ?? app.name,
      settings: { resizable: false, ...app.settings },
    });
    if (r.status === "error") {
      this.deps.logger.error(`Failed to place ${app.name} in window ${window.id}`, r.error);
      return err(r.error.message);
    }
    return ok(window.id);
  }

  private updateHeartbeat(): void {
    const anyActive = [...this.windows.values()].some((w) => w.active);
    if (anyActive && !this.heartbeat) {
      this.heartbeat = setInterval(() => void this.ping(), HEARTBEAT_INTERVAL_MS);
    } else if (!anyActive) {
      this.stop();
    }
  }
}

// A non-main window's check that the background still pings it.
export const HEARTBEAT_CHECK_MS = 30_000;
export const HEARTBEAT_MAX_AGE_MS = 90_000;
export const SUSPEND_GAP_MS = 32_000;

export class HeartbeatWatch {
  private lastPing: number;
  private lastCheck: number;
  private missing = false;

  constructor(
    private readonly logger: Logger,
    private readonly now: () => number = Date.now,
  ) {
    this.lastPing = now();
    this.lastCheck = now();
  }

  pinged(): void {
    this.lastPing = this.now();
    this.missing = false;
  }

  check(): void {
    const now = this.now();
    const suspended = now - this.lastCheck > SUSPEND_GAP_MS;
    this.lastCheck = now;
    const age = now - this.lastPing;
    if (age > HEARTBEAT_MAX_AGE_MS && !this.missing) {
      this.missing = true;
      this.logger.warn(`No heartbeats received from background for ${age}ms (likely suspend: ${suspended})`);
    }
  }
}
