// Kinds of window that the product asks for, with what each gets at creation and the additional
// window configuration applied to it afterwards (snake_case keys, sent as they stand).

export const WINDOW_KINDS = {
  regular: {
    skipTaskbar: false,
    visibleOnAllWorkspaces: false,
    config: {
      prevents_activation: false,
      allows_cursor_interaction_when_inactive: null,
      hides_when_application_deactivates: true,
      focus_policy: "default",
    },
  },
  popup: {
    skipTaskbar: true,
    visibleOnAllWorkspaces: true,
    config: {
      prevents_activation: true,
      allows_cursor_interaction_when_inactive: true,
      hides_when_application_deactivates: false,
      focus_policy: "keyOnly",
    },
  },
  nonFocusablePopup: {
    skipTaskbar: true,
    visibleOnAllWorkspaces: true,
    config: {
      prevents_activation: true,
      allows_cursor_interaction_when_inactive: true,
      hides_when_application_deactivates: false,
      focus_policy: "disallowKeyAndMain",
    },
  },
  documentOverlay: {
    skipTaskbar: true,
    visibleOnAllWorkspaces: false,
    config: {
      prevents_activation: true,
      allows_cursor_interaction_when_inactive: true,
      hides_when_application_deactivates: false,
      focus_policy: "keyOnly",
    },
  },
} as const;

export type WindowKind = keyof typeof WINDOW_KINDS;

export function isWindowKind(value: unknown): value is WindowKind {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(WINDOW_KINDS, value);
}
