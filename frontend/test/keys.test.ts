import { test } from "node:test";
import assert from "node:assert/strict";
import { LocalShortcuts, parseShortcut, CLOSE_ASSISTANT_REQUESTED } from "../src/adapter/shortcuts";
import { blockedKey } from "../src/adapter/blocked_keys";

const key = (k: string, mods: Partial<{ ctrl: boolean; alt: boolean; shift: boolean; meta: boolean }> = {}) => ({
  key: k,
  ctrlKey: !!mods.ctrl,
  altKey: !!mods.alt,
  shiftKey: !!mods.shift,
  metaKey: !!mods.meta,
});

test("a local shortcut text sets the modifier flags and the key", () => {
  assert.deepEqual(parseShortcut("Cmd + Shift + k"), { ctrl: false, alt: false, shift: true, meta: true, key: "K" });
  assert.deepEqual(parseShortcut("control+ALT+Meta+x+Enter"), { ctrl: true, alt: true, shift: false, meta: true, key: "ENTER" });
});

test("a keydown matches the first shortcut with its key and exactly its modifiers", () => {
  const shortcuts = new LocalShortcuts();
  shortcuts.register("Cmd + Shift + k", "open");
  const cases: Array<[ReturnType<typeof key>, string | null]> = [
    [key("k", { meta: true, shift: true }), "open"],
    [key("K", { meta: true, shift: true }), "open"],
    [key("k", { meta: true, shift: true, ctrl: true }), null],
    [key("k", { meta: true, shift: true, alt: true }), null],
    [key("k", { meta: true }), null],
  ];
  for (const [event, expected] of cases) assert.equal(shortcuts.match(event, false), expected, JSON.stringify(event));
});

test("the assistant's close shortcut is passed over while the caret is in a text field", () => {
  const shortcuts = new LocalShortcuts();
  shortcuts.register("Escape", CLOSE_ASSISTANT_REQUESTED);
  shortcuts.register("escape", "dismiss");
  assert.equal(shortcuts.match(key("Escape"), false), CLOSE_ASSISTANT_REQUESTED);
  assert.equal(shortcuts.match(key("Escape"), true), "dismiss");
});

test("browser keys are blocked with the platform's modifier", () => {
  const cases: Array<[ReturnType<typeof key>, "mac" | "windows", string | null]> = [
    [key("BrowserBack"), "mac", "dedicated"],
    [key("MediaTrackNext"), "windows", "dedicated"],
    [key("F5"), "mac", "shortcut"],
    [key("r", { meta: true }), "mac", "shortcut"],
    [key("R", { meta: true, shift: true }), "mac", "shortcut"],
    [key("r", { ctrl: true }), "mac", null],
    [key("r", { ctrl: true }), "windows", "shortcut"],
    [key("p", { ctrl: true, shift: true }), "windows", "shortcut"],
    [key("w", { meta: true }), "mac", "shortcut"],
    [key("k", { meta: true }), "mac", null],
    [key("a"), "mac", null],
  ];
  for (const [event, platform, expected] of cases) {
    assert.equal(blockedKey(event, platform), expected, `${platform} ${JSON.stringify(event)}`);
  }
});
