#pragma once
// The desktop channel: how a black-box test plays the user and the system around the host.
//
// When PELLORY_DESKTOP_CHANNEL names a Unix socket path, the stand-in desktop connects there
// once the application finishes launching and exchanges JSON lines, one object per line.
// Without the variable nothing connects and nothing listens.
//
// Host -> test, on connect:
//   {"kind":"hello","pid":<the host's process id>}
// Test -> host, one message per line:
//   {"kind":<message kind>,"id":<any JSON value, optional>, ...fields of the kind}
// Host -> test, exactly one reply per message (id null when the message had none or could not
// be read):
//   {"kind":"reply","id":<id>,"ok":true,"result":<the kind's result, null when it has none>}
//   {"kind":"reply","id":<id>,"ok":false,"error":<text>}
//   A line that is not a JSON object, a missing "kind" and a kind nobody handles are errors.
//   A line over 1 MiB is skipped to its end and answered with an error (id null).
// Host -> test, unsolicited lines a layer sends with `notify` carry their own "kind".
//
// Kinds of the stand-in desktop itself:
//   "pointer"      {"type":<t>,"x":<number>,"y":<number>,"button":<int, optional>,
//                   "click_count":<int, optional>,"user_data":<int64, optional, default 0>}
//                  The pointer moves to (x, y); the event then enters the session's event taps.
//                  t: "left_mouse_down", "left_mouse_up", "right_mouse_down", "right_mouse_up",
//                  "mouse_moved", "left_mouse_dragged", "right_mouse_dragged",
//                  "other_mouse_down", "other_mouse_up", "other_mouse_dragged".
//                  x, y: desktop points, origin at the top-left corner of the primary display.
//                  user_data: the event's source user-data field (where the product's own
//                  components stamp the events that they synthesize).
//                  Result: {"taps":<how many taps took the event>}.
//   "tap_timeout"  The system turns every enabled tap off for a time-out and tells its callback.
//                  Result: {"taps":<how many taps were told>}.
//   "dock_preferences" {"orientation":<text or null>}
//                  The user moves the Dock: its preference "orientation" becomes the text (null
//                  or absent removes it) and the application's screen parameters change.
//   "read_window"  {"number":<window number>} (the shell adds {"label":<webview label>})
//                  What the user would see of the window. Result: {"number","title",
//                  "frame":{"x","y","width","height"} (AppKit screen points),"visible","level",
//                  "ignoresMouseEvents","isKeyWindow","isMainWindow","fullscreen",
//                  "collectionBehavior" (bit 0: on all Spaces),"excludedFromWindowsMenu",
//                  "acceptsFirstMouse" (a click on the inactive window reaches its content)}.
//   "arrange_window" {"number":<window number>,"frame":{"x","y","width","height"} (optional),
//                  "visible":<bool, optional>} (the shell adds {"label"}) The user drags the
//                  window to the frame (AppKit screen points) and shows or hides it.
//
//   "display"      {"action":"add"|"remove"|"move"|"scale","display":<display id from 1>,
//                   "x","y","width","height" (points, global display space),"scale","model"}
//                  The user adds (or replaces) a display, removes it, moves it in the
//                  arrangement (x, y) or changes its scale factor; the application hears that
//                  its screen parameters changed. Result: {"displays":[{"display","x","y",
//                  "width","height","scale"}, ...]} (the active displays, the main one first).
//   "request_close" {"number":<window number>} (the shell adds {"label"}) The user asks the
//                  window to close (close button, Close menu item); it closes only when its
//                  delegate agrees. Result: {"closed":<whether the window is gone>}.
//   "read_cursor"  What the user sees of the cursor. Result: {"hidden":<bool>,"cursor":<the
//                  system cursor's name that the window under the pointer shows there, "image"
//                  for a cursor of its own, null when none>}.
//
// Kinds of input to the host's own windows (handled on the main queue, in line order):
//   "window_pointer" {"type":<t>,"x":<number>,"y":<number>,"button":<int, optional>,
//                   "click_count":<int>,"modifier_flags":<int>,"pressure":<number>,"stage":<int>,
//                   "delta_x":<number>,"delta_y":<number>,"precise":<bool>, all optional}
//                  Pointer input reaches the window under the pointer (or the one that took
//                  the press while a button is held), as the window server delivers it.
//                  t: the ten types of "pointer", "scroll_wheel" (deltas in pixels when
//                  precise, in lines otherwise) and "pressure". x, y as for "pointer".
//                  Result: {"window":<the window's number, null when none took it>}.
//   "key"          {"type":"down"|"up"|"flags_changed","key_code":<0..127>,
//                   "modifier_flags":<int, optional>,"repeat":<bool, optional>}
//                  A key of the keyboard, its characters from the current input source, queued
//                  for the application (which routes it to the key window).
//                  Result: {"window":<the key window's number, null when no window is key>}.
//   "type"         {"text":<text>} Each character typed as a key down and up on the current
//                  input source's layout; nothing is typed when a character has no key.
//   "input_source" {"source":"us"|"german"|"composing"} Selects the US or German layout or the
//                  composing input method.
//
// Other layers register their own kinds (windows, keys, displays, ...) with `register_handler`.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace macos::desktop_channel {

inline constexpr const char* kDesktopChannelVariable = "PELLORY_DESKTOP_CHANNEL";

using Json = nlohmann::json;

// A handler's answer to one message.
struct Answer {
    static Answer success(Json result = nullptr) { return Answer{true, std::move(result), {}}; }
    static Answer failure(std::string error) { return Answer{false, nullptr, std::move(error)}; }

    bool ok = true;
    Json result;
    std::string error;
};

// Sends the reply to one message. Call it once, from any thread, now or later; a reply that
// is never sent leaves the test waiting, and one sent after the channel closed is dropped.
using Reply = std::function<void(Answer)>;

// Where a handler runs.
enum class Delivery {
    // On the channel's reader thread, in line order: for handlers that only hand the message
    // on to something thread-safe (posting into the event taps). Keep them short.
    reader_thread,
    // On the main thread, through the main dispatch queue, in line order.
    main_queue,
};

using Handler = std::function<void(const Json& message, Reply reply)>;

struct Registration {
    Delivery delivery = Delivery::reader_thread;
    Handler handler;
};

// Registers the handler of a kind, from any thread, before or after the channel starts.
// Answers the registration it replaces (empty handler when none), so a layer that adds to a
// kind can call the earlier handler from its own.
Registration register_handler(const std::string& kind, Delivery delivery, Handler handler);

// Connects to the socket at `path` and starts reading; false when it cannot connect or a
// channel is already open.
bool start(const std::string& path);
// Connects when PELLORY_DESKTOP_CHANNEL is set and not empty; false otherwise.
bool start_from_environment();
// Closes the channel and waits for its reader to end (handlers already queued on the main
// queue still run; their replies are dropped).
void stop();
bool is_open();

// Sends one unsolicited line; false when the channel is closed or the write failed.
bool notify(const Json& line);

}  // namespace macos::desktop_channel
