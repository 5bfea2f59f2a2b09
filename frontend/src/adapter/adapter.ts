// The window-host adapter: the one place where a window's page talks to the host. It serves the
// app and the background over a message port and turns their requests into host commands, host
// events and the shell's window commands.

import { bridge, ListenTarget, WindowEvents, Unlisten } from "../host/bridge";
import { host, HostEvents, Insets, Monitor, Rect } from "../host/commands";
import { shell, failed, Point, Size } from "../host/shell";
import { Logger } from "../host/log";
import { Operations, RpcEndpoint } from "../rpc/endpoint";
import { PortLike } from "../util/ports";
import { Result, ok, err } from "../util/result";
import { LocalShortcuts, isTextField } from "./shortcuts";
import { installKeyBlocker } from "./blocked_keys";
import { Region, TrackingArea, TrackingAreaEvent } from "./tracking_area";
import { Client } from "../startup/connect_request";

export type AdapterReport =
  | { type: "windowRectUpdated"; position: Point; size: Size }
  | { type: "screenBoundsUpdated"; bounds: Rect }
  | { type: "closeRequested" }
  | { type: "pointerMonitorChanged"; monitor: Monitor | null }
  | { type: "shortcutTriggered"; eventName: string }
  | { type: "dockPositionChanged"; position: string };

export interface AppSettings {
  clickThrough?: boolean;
  shadow?: boolean;
  skipTaskbar?: boolean;
  decorations?: boolean;
  resizable?: boolean;
  title?: string;
  alwaysOnTop?: boolean;
}

// Extra operations that only some windows serve (window creation in the main window).
export type ExtraOperations = Operations;

const root = () => (typeof document !== "undefined" ? document.documentElement : undefined);

function setData(name: string, value: string): void {
  root()?.setAttribute(`data-${name}`, value);
}

const differs = (a: number, b: number) => Math.abs(a - b) > Number.EPSILON;

export class WindowHostAdapter {
  clickThrough = false;
  shadow = false;
  private readonly listeners = new Set<(report: AdapterReport) => void>();
  private readonly unlisteners: Unlisten[] = [];
  private readonly shortcuts = new LocalShortcuts();
  private removeShortcutListener: (() => void) | undefined;
  private removeKeyBlocker: (() => void) | undefined;
  private lastRect: { position: Point; size: Size } | undefined;
  private lastBounds: Rect | undefined;
  private readonly endpoints: RpcEndpoint[] = [];

  constructor(
    readonly label: string,
    readonly platform: string,
    private readonly logger: Logger,
    private readonly extra: ExtraOperations = {},
  ) {}

  get client(): Client {
    return this.platform === "macos" ? "mac" : "windows";
  }

  onReport(listener: (report: AdapterReport) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private report(report: AdapterReport): void {
    for (const l of this.listeners) l(report);
  }

  // Registers the window's and the host's events, sets the starting data attributes and queues
  // the first rectangle refresh.
  async start(): Promise<void> {
    const b = bridge();
    const own: ListenTarget = { kind: "window", label: this.label };
    const any: ListenTarget = { kind: "any" };
    const listen = async (event: string, handler: (payload: any) => void, target: ListenTarget = own) => {
      try {
        this.unlisteners.push(await b.listen(event, handler, target));
      } catch (e) {
        this.logger.error(`Failed to listen to ${event}`, e);
      }
    };
    const refresh = () => void this.refreshRect();
    await Promise.all([
      listen(WindowEvents.resized, refresh),
      listen(WindowEvents.moved, refresh),
      listen(WindowEvents.scaleChanged, refresh),
      listen(WindowEvents.closeRequested, () => this.report({ type: "closeRequested" })),
      listen(HostEvents.pointerMonitorDidChange, (p) => this.report({ type: "pointerMonitorChanged", monitor: p?.monitor ?? null }), any),
      listen(HostEvents.shortcutEvent, (p) => this.report({ type: "shortcutTriggered", eventName: String(p?.eventName) })),
      listen(HostEvents.dockPositionDidChange, (p) => this.report({ type: "dockPositionChanged", position: String(p?.position) }), any),
    ]);
    setData("visible", "false");
    setData("click-through-transparent", "false");
    setData("always-on-top", "true");
    if (typeof document !== "undefined") this.removeKeyBlocker = installKeyBlocker(document, this.client);
    queueMicrotask(refresh);
  }

  dispose(): void {
    for (const u of this.unlisteners.splice(0)) u();
    this.removeShortcutListener?.();
    this.removeKeyBlocker?.();
    for (const e of this.endpoints.splice(0)) e.dispose();
  }

  // Serves the adapter's operations on a port (the app's or the background's).
  serve(port: PortLike): RpcEndpoint {
    const endpoint = new RpcEndpoint(port, { ...this.operations(), ...this.extra }, { logger: this.logger });
    this.endpoints.push(endpoint);
    return endpoint;
  }

  operations(): Operations {
    const unwrap = async <T>(r: Promise<Result<T>>): Promise<T> => {
      const v = await r;
      if (failed(v)) throw new Error(v.error);
      return v.data;
    };
    return {
      updateWindowRect: (d: { screenRect: Rect }) => this.updateWindowRect(d.screenRect),
      updateWindowPosition: (d: { screenPosition: Point }) => this.updateWindowPosition(d.screenPosition),
      updateWindowSize: (d: { size: Size }) => this.updateWindowSize(d.size),
      changeMonitor: (d: { monitor: unknown; screenRect: Rect }) => this.changeMonitor(d.screenRect),
      showWindow: () => this.showWindow(),
      hideWindow: () => this.hideWindow(),
      bringToFront: () => this.bringToFront(),
      setAlwaysOnTop: (value: boolean) => this.setAlwaysOnTop(value),
      setClickThroughTransparency: (value: boolean) => this.setClickThroughTransparency(value),
      setShadow: (value: boolean) => this.setShadow(value),
      setSkipTaskbar: (value: boolean) => unwrap(shell.setSkipTaskbar(this.label, value)),
      setDecorations: (value: boolean) => unwrap(shell.setDecorations(this.label, value)),
      setResizable: (value: boolean) => unwrap(shell.setResizable(this.label, value)),
      setTitle: (value: string) => unwrap(shell.setTitle(this.label, value)),
      updateWindow: (d: { name?: string }) => this.updateWindow(d?.name),
      closeWindow: () => unwrap(shell.destroy(this.label)),
      openLink: (url: string) => unwrap(shell.openUrl(url)),
      openDevTools: (label: string) => void host.openDevtoolsByLabel(label).catch(() => undefined),
      getPointerMonitor: () => unwrap(host.getPointerMonitor()),
      registerGlobalShortcut: (d: { shortcutString: string; eventName: string }) =>
        unwrap(host.registerShortcut(d.shortcutString, d.eventName)),
      getDockPosition: () => unwrap(host.getDockPosition()),
      getConnectorPort: () => null,
      windowDidConnect: () => undefined,
      isCustomInjection: () => false,
    };
  }

  async updateWindowRect(rect: Rect): Promise<void> {
    await Promise.all([
      this.updateWindowSize({ width: rect.width, height: rect.height }),
      this.updateWindowPosition({ x: rect.x, y: rect.y }),
    ]);
  }

  async updateWindowPosition(position: Point): Promise<void> {
    const [inner, outer, decorated] = await Promise.all([
      shell.innerPosition(this.label),
      shell.outerPosition(this.label),
      shell.isDecorated(this.label),
    ]);
    if (failed(inner) || failed(outer) || failed(decorated)) {
      this.logger.error("Failed to set window position");
      throw new Error("Failed to set window position");
    }
    const dx = inner.data.x - outer.data.x + (decorated.data || this.shadow ? 1 : 0);
    const r = await shell.setPosition(this.label, "physical", {
      x: Math.round(position.x - dx),
      y: Math.round(position.y),
    });
    if (failed(r)) {
      this.logger.error("Failed to set window position", r.error);
      throw new Error("Failed to set window position");
    }
  }

  async updateWindowSize(size: Size): Promise<void> {
    const r = await shell.setSize(this.label, "physical", {
      width: Math.round(size.width),
      height: Math.round(size.height),
    });
    if (failed(r)) {
      this.logger.error("Failed to set window size", r.error);
      throw new Error("Failed to set window size");
    }
  }

  async changeMonitor(rect: Rect): Promise<void> {
    if (this.platform !== "macos") return;
    await shell.setSize(this.label, "logical", { width: rect.width, height: rect.height });
    await shell.setPosition(this.label, "logical", { x: rect.x, y: rect.y });
    await this.showWindow();
  }

  private async outcome(r: Promise<Result<null>>, done: string, failure: string): Promise<void> {
    const v = await r;
    if (failed(v)) {
      this.logger.error(failure, v.error);
      throw new Error(failure);
    }
    this.logger.verbose(done);
  }

  showWindow(): Promise<void> {
    setData("visible", "true");
    return this.outcome(shell.show(this.label), "Window shown successfully", "Failed to show window");
  }

  hideWindow(): Promise<void> {
    setData("visible", "false");
    return this.outcome(shell.hide(this.label), "Window hidden successfully", "Failed to hide window");
  }

  bringToFront(): Promise<void> {
    setData("always-on-top", "true");
    return this.outcome(
      shell.setAlwaysOnTop(this.label, true),
      "Window brought to front successfully",
      "Failed to bring window to front",
    );
  }

  async setAlwaysOnTop(value: boolean): Promise<void> {
    setData("always-on-top", String(value));
    const r = await shell.setAlwaysOnTop(this.label, value);
    if (failed(r)) throw new Error(r.error);
  }

  async setClickThroughTransparency(value: boolean): Promise<void> {
    this.logger.info(`setClickThroughTransparency | transparency: ${value}`);
    if (value === this.clickThrough) return;
    this.clickThrough = value;
    setData("click-through-transparent", String(value));
    try {
      await host.setIgnoreCursorEvents(value);
    } catch {
      throw new Error("Failed to set transparency on WebView.");
    }
  }

  async setShadow(value: boolean): Promise<void> {
    this.shadow = value;
    const r = await shell.setShadow(this.label, value);
    if (failed(r)) throw new Error(r.error);
  }

  updateWindow(name: string | undefined): void {
    this.logger.info(`updateWindow | name: ${name || "N/A"}; id: ${this.label}`);
    if (typeof document !== "undefined") document.title = `Webview ${this.label} | ${name}`;
  }

  // The app's own window settings, with their defaults.
  async applyAppSettings(settings: AppSettings): Promise<void> {
    const results = await Promise.allSettled([
      this.setClickThroughTransparency(settings.clickThrough ?? false),
      this.setShadow(settings.shadow ?? false),
      shell.setSkipTaskbar(this.label, settings.skipTaskbar ?? true),
      shell.setDecorations(this.label, settings.decorations ?? false),
      shell.setResizable(this.label, settings.resizable ?? true),
      shell.setTitle(this.label, settings.title ?? ""),
      this.setAlwaysOnTop(settings.alwaysOnTop ?? false),
    ]);
    for (const r of results) {
      if (r.status === "rejected") this.logger.error("Failed to apply a window setting", r.reason);
      else if (r.value && typeof r.value === "object" && failed(r.value as Result<null>)) {
        this.logger.error("Failed to apply a window setting", (r.value as { error: string }).error);
      }
    }
  }

  // Reads the web view's rectangle and the current monitor, keeps them as data attributes and
  // reports each to the app when it changed.
  async refreshRect(): Promise<void> {
    const [size, position] = await Promise.all([shell.webviewSize(this.label), shell.webviewPosition(this.label)]);
    if (failed(size) || failed(position)) return;
    setData("position", `${position.data.x},${position.data.y}`);
    setData("size", `${size.data.width}x${size.data.height}`);
    const last = this.lastRect;
    if (
      !last ||
      differs(last.position.x, position.data.x) ||
      differs(last.position.y, position.data.y) ||
      differs(last.size.width, size.data.width) ||
      differs(last.size.height, size.data.height)
    ) {
      this.lastRect = { position: position.data, size: size.data };
      this.report({ type: "windowRectUpdated", position: position.data, size: size.data });
    }
    const monitor = await shell.currentMonitor(this.label);
    if (failed(monitor) || !monitor.data) return;
    const m = monitor.data;
    const bounds = { x: m.position.x, y: m.position.y, width: m.size.width, height: m.size.height };
    setData("bounds", `${bounds.x},${bounds.y} - ${bounds.x + bounds.width},${bounds.y + bounds.height}`);
    const lb = this.lastBounds;
    if (
      !lb ||
      differs(lb.x, bounds.x) ||
      differs(lb.y, bounds.y) ||
      differs(lb.width, bounds.width) ||
      differs(lb.height, bounds.height)
    ) {
      this.lastBounds = bounds;
      this.report({ type: "screenBoundsUpdated", bounds });
    }
  }

  // Shortcuts: "global" ones go to the host, "local" ones stay in the page.
  async registerShortcut(shortcut: string, eventName: string, scope: string): Promise<Result<null>> {
    if (!shortcut) return err("Shortcut string is required");
    if (scope === "global") return host.registerShortcut(shortcut, eventName);
    if (scope !== "local") return err("Attempted to register a global shortcut as local");
    this.shortcuts.register(shortcut, eventName);
    if (!this.removeShortcutListener && typeof document !== "undefined") {
      const listener = (e: Event) => {
        const event = e as KeyboardEvent;
        if (!document.hasFocus()) return;
        const name = this.shortcuts.match(event, isTextField(document.activeElement));
        if (!name) return;
        event.preventDefault();
        event.stopPropagation();
        this.report({ type: "shortcutTriggered", eventName: name });
      };
      document.addEventListener("keydown", listener, true);
      this.removeShortcutListener = () => {
        document.removeEventListener("keydown", listener, true);
        this.removeShortcutListener = undefined;
      };
    }
    return ok(null);
  }

  unregisterLocalShortcut(eventName: string): void {
    this.shortcuts.unregister(eventName);
    if (this.shortcuts.size === 0) this.removeShortcutListener?.();
  }

  // A tracking area on this window; its pointer events go to `onEvent`.
  createTrackingArea(
    options: { emitEnterLeave?: boolean; clickable?: boolean },
    onEvent: (event: TrackingAreaEvent) => void,
  ): TrackingArea {
    return new TrackingArea(
      {
        create: (o) => host.trackingAreaCreate(o),
        setRect: (id, rect) => host.trackingAreaSetRect(id, rect),
        setInsets: (id, insets: Insets) => host.trackingAreaSetInsets(id, insets),
        delete: (id) => host.trackingAreaDelete(id),
        listenPointerEvents: (handler) => bridge().listen(HostEvents.pointerEventDidEmit, handler, { kind: "any" }),
      },
      options,
      onEvent,
      this.logger,
    );
  }
}

export type { Region };
