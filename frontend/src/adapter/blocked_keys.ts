// Keys that the page keeps from the web view: browser navigation, reload, print, new tab or
// window, view source and the like.

import { KeyLike } from "./shortcuts";

const DEDICATED_KEYS = new Set([
  "BrowserBack",
  "BrowserForward",
  "Home",
  "Search",
  "MediaPlayPause",
  "MediaTrackNext",
  "MediaTrackPrevious",
]);

// Letters blocked with the modifier, and whether Shift may be held too.
const MODIFIED_LETTERS: Record<string, "any" | "no-shift"> = {
  R: "any",
  P: "any",
  J: "no-shift",
  T: "no-shift",
  N: "no-shift",
  W: "no-shift",
  U: "no-shift",
};

const FUNCTION_KEYS = new Set(["F5", "F11", "F7"]);

export type BlockedKind = "dedicated" | "shortcut" | null;

export function blockedKey(event: KeyLike, platform: "mac" | "windows"): BlockedKind {
  if (DEDICATED_KEYS.has(event.key)) return "dedicated";
  if (FUNCTION_KEYS.has(event.key)) return "shortcut";
  const modifier = platform === "mac" ? event.metaKey : event.ctrlKey;
  if (!modifier) return null;
  const rule = MODIFIED_LETTERS[event.key.toUpperCase()];
  if (rule === "any" || (rule === "no-shift" && !event.shiftKey)) return "shortcut";
  return null;
}

export function installKeyBlocker(target: EventTarget, platform: "mac" | "windows"): () => void {
  const listener = (e: Event) => {
    const event = e as KeyboardEvent;
    const kind = blockedKey(event, platform);
    if (!kind) return;
    console.log(kind === "dedicated" ? `Blocked dedicated key: ${event.key}` : `Blocked shortcut: ${event.key}`);
    event.preventDefault();
    event.stopPropagation();
  };
  target.addEventListener("keydown", listener, true);
  return () => target.removeEventListener("keydown", listener, true);
}
