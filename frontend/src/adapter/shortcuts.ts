// Local shortcuts, kept in the page: "Cmd + Shift + K" and the like, matched against keydowns in
// the capture phase while the document has focus.

export interface ParsedShortcut {
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
  meta: boolean;
  key: string;
}

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

export const CLOSE_ASSISTANT_REQUESTED = "close_assistant_requested";

export function parseShortcut(text: string): ParsedShortcut {
  const parsed: ParsedShortcut = { ctrl: false, alt: false, shift: false, meta: false, key: "" };
  for (const raw of text.split("+")) {
    const part = raw.trim().toUpperCase();
    if (part === "CTRL" || part === "CONTROL") parsed.ctrl = true;
    else if (part === "ALT") parsed.alt = true;
    else if (part === "SHIFT") parsed.shift = true;
    else if (part === "CMD" || part === "COMMAND" || part === "META") parsed.meta = true;
    else parsed.key = part;
  }
  return parsed;
}

export class LocalShortcuts {
  // By event name, in the order of registration.
  private readonly shortcuts = new Map<string, ParsedShortcut & { text: string }>();

  register(text: string, eventName: string): void {
    this.shortcuts.set(eventName, { ...parseShortcut(text), text });
  }

  unregister(eventName: string): void {
    this.shortcuts.delete(eventName);
  }

  get size(): number {
    return this.shortcuts.size;
  }

  // The event name of the first matching shortcut, or null. `inTextField` passes over the
  // assistant's close shortcut while the caret is in a text field.
  match(event: KeyLike, inTextField: boolean): string | null {
    const key = event.key.toUpperCase();
    for (const [eventName, s] of this.shortcuts) {
      if (eventName === CLOSE_ASSISTANT_REQUESTED && inTextField) continue;
      if (
        s.key === key &&
        s.ctrl === event.ctrlKey &&
        s.alt === event.altKey &&
        s.shift === event.shiftKey &&
        s.meta === event.metaKey
      ) {
        return eventName;
      }
    }
    return null;
  }
}

export function isTextField(element: Element | null): boolean {
  if (!element) return false;
  const tag = element.tagName;
  return (
    tag === "INPUT" ||
    tag === "TEXTAREA" ||
    element.getAttribute("contenteditable") === "true" ||
    element.getAttribute("role") === "textbox"
  );
}
