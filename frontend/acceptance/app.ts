// The acceptance app: a stand-in for the product's app, used only by the tests that run the
// real front end in the real engine through the built host. The background places it in a
// window as it places the assistant; the app then drives the window-host adapter the way the
// product's apps do, and tells the test what it observes through the page's log records:
// each one is "acceptance " followed by a JSON object {type, ..., dataset}, where dataset holds
// the root element's data attributes at that moment.
//
// On start it registers the shortcuts below, makes a clickable tracking area with enter and
// leave events at (10, 10, 100 × 50) points, lets clicks through its window, places the window
// at (200, 300) with 800 × 600 physical pixels, brings it to front and reports "ready". Then it
// reports each adapter report, pointer event of its area and key that reaches it, follows the
// pointer to another monitor, and answers its local shortcuts:
//   Cmd+Shift+L  reported (through the adapter's report)
//   Cmd+Shift+F  sizes the window to the app's content (a 320 × 180 box), "fitting"
//   Cmd+Shift+H  hides the window, "hidden", shows it again, "shown"
//   Cmd+Shift+X  the app crashes (its host aborts)
//   Cmd+Shift+D  asks the shell for a hidden window "acceptance-devtools" with developer tools,
//                "devtools-window" (with the answer), whatever the host's dev-tools mode
// and the global shortcut Cmd+Shift+K.

import type { AdapterReport } from "../src/adapter/adapter";
import type { AppHost } from "../src/plugins/apps";
import type { Monitor } from "../src/host/commands";
import { shell } from "../src/host/shell";

export const GLOBAL_SHORTCUT = { text: "Cmd+Shift+K", event: "acceptance-global" };
export const LOCAL_SHORTCUTS = [
  { text: "Cmd+Shift+L", event: "acceptance-local" },
  { text: "Cmd+Shift+F", event: "acceptance-fit" },
  { text: "Cmd+Shift+H", event: "acceptance-hide-show" },
  { text: "Cmd+Shift+X", event: "acceptance-crash" },
  { text: "Cmd+Shift+D", event: "acceptance-devtools-window" },
];
export const DEVTOOLS_WINDOW = "acceptance-devtools";
export const AREA_RECT = { x: 10, y: 10, width: 100, height: 50 };
export const WINDOW_RECT = { x: 200, y: 300, width: 800, height: 600 };

function dataset(): Record<string, string> {
  return { ...document.documentElement.dataset } as Record<string, string>;
}

export async function runAcceptanceApp(app: AppHost): Promise<void> {
  const { adapter, logger, signal, root } = app;
  const report = (type: string, data: Record<string, unknown> = {}) =>
    logger.info(`acceptance ${JSON.stringify({ type, ...data, dataset: dataset() })}`);
  const failures = (what: string) => (e: unknown) => report("failed", { what, error: String(e) });

  const box = document.createElement("div");
  box.style.width = "320px";
  box.style.height = "180px";
  box.textContent = app.displayName;
  root.appendChild(box);

  // Follows the pointer to a monitor other than the window's own.
  const follow = (monitor: Monitor | null) => {
    if (!monitor) return;
    const b = monitor.bounds;
    if (dataset().bounds === `${b.x},${b.y} - ${b.x + b.width},${b.y + b.height}`) return;
    const s = monitor.scaleFactor || 1;
    const rect = { x: b.x / s + 40, y: b.y / s + 40, width: 400, height: 300 };
    adapter.changeMonitor(rect).then(() => report("moved-to-monitor", { rect }), failures("changeMonitor"));
  };
  const commands: Record<string, () => Promise<void>> = {
    "acceptance-fit": async () => {
      app.fitContent(true);
      report("fitting", { devicePixelRatio: window.devicePixelRatio || 1 });
    },
    "acceptance-hide-show": async () => {
      await adapter.hideWindow();
      report("hidden");
      await adapter.showWindow();
      report("shown");
    },
    "acceptance-crash": async () => app.abort(new Error("the acceptance app crashed on request")),
    "acceptance-devtools-window": async () => {
      const made = await shell.createWebviewWindow({
        label: DEVTOOLS_WINDOW,
        url: "acceptance-devtools.html",
        visible: false,
        devtools: true,
      });
      report("devtools-window", { made });
    },
  };
  const onReport = (r: AdapterReport) => {
    report(r.type, { report: r });
    if (r.type === "pointerMonitorChanged") follow(r.monitor);
    if (r.type === "shortcutTriggered") commands[r.eventName]?.().catch(failures(r.eventName));
  };
  const stopReports = adapter.onReport(onReport);
  const onKey = (e: KeyboardEvent) =>
    report("key", { key: e.key, meta: e.metaKey, shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey });
  window.addEventListener("keydown", onKey);
  const area = adapter.createTrackingArea({ emitEnterLeave: true, clickable: true }, (event) =>
    report("pointer", { event }),
  );
  signal.addEventListener(
    "abort",
    () => {
      stopReports();
      window.removeEventListener("keydown", onKey);
      area.dispose();
      for (const s of LOCAL_SHORTCUTS) adapter.unregisterLocalShortcut(s.event);
    },
    { once: true },
  );

  area.setRegion({ kind: "frame", rect: AREA_RECT });
  await adapter.setClickThroughTransparency(true);
  const global = await adapter.registerShortcut(GLOBAL_SHORTCUT.text, GLOBAL_SHORTCUT.event, "global");
  for (const s of LOCAL_SHORTCUTS) await adapter.registerShortcut(s.text, s.event, "local");
  await adapter.updateWindowRect(WINDOW_RECT);
  await adapter.bringToFront();
  report("ready", { global, area: area.id ?? null });
}
