#pragma once
// A listen-only event tap at the session level: the desktop's events of a mask reach a delegate
// on the thread whose run loop holds the tap's source. The tap is named to its callback by a
// ref-con, so a callback that comes after the observer is gone does nothing.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <variant>

#include "native/accessibility.h"
#include "native/generic_error.h"
#include "native/ref_con_map.h"
#include "platform/macos/core_graphics/cg_event.h"
#include "platform/macos/core_graphics/event_tap.h"
#include "support/expected.h"

namespace native {

class EventTapObserver;

class EventTapObserverDelegate {
public:
    virtual ~EventTapObserverDelegate() = default;
    virtual void eventTapObserver(EventTapObserver& observer, macos::CGEventRef event, macos::CGEventType type) = 0;
};

// Why a tap could not be made: no ref-con was left, or the tap was refused.
using EventTapError = std::variant<GenericError, AccessibilityError>;

class EventTapObserver final : public AnyObject {
public:
    // An option set over the event types' bits.
    struct Mask {
        std::uint64_t rawValue = 0;

        constexpr Mask() = default;
        constexpr explicit Mask(std::uint64_t raw) : rawValue(raw) {}
        // 1 shifted left by the type's value; empty for 64 and above.
        constexpr explicit Mask(macos::CGEventType type) : rawValue(type < 64 ? std::uint64_t{1} << type : 0) {}
        constexpr Mask(std::initializer_list<Mask> members) {
            for (Mask m : members) rawValue |= m.rawValue;
        }

        constexpr bool contains(Mask m) const { return (rawValue & m.rawValue) == m.rawValue; }
        constexpr Mask union_(Mask m) const { return Mask(rawValue | m.rawValue); }
        constexpr Mask intersection(Mask m) const { return Mask(rawValue & m.rawValue); }
        constexpr Mask symmetricDifference(Mask m) const { return Mask(rawValue ^ m.rawValue); }
        constexpr void insert(Mask m) { rawValue |= m.rawValue; }
        constexpr void remove(Mask m) { rawValue &= ~m.rawValue; }
        constexpr void update(Mask m) { rawValue |= m.rawValue; }
        constexpr bool isSubset(Mask of) const { return (rawValue & ~of.rawValue) == 0; }
        constexpr bool isSuperset(Mask of) const { return of.isSubset(*this); }
        constexpr bool isDisjoint(Mask with) const { return (rawValue & with.rawValue) == 0; }
        constexpr bool isEmpty() const { return rawValue == 0; }
        friend constexpr bool operator==(Mask, Mask) = default;

        static const Mask null, leftMouseDown, leftMouseUp, rightMouseDown, rightMouseUp, mouseMoved, leftMouseDragged,
            rightMouseDragged, keyDown, keyUp, flagsChanged, scrollWheel, tabletPointer, tabletProximity,
            otherMouseDown, otherMouseUp, otherMouseDragged;
    };

    // A tap on the desktop's events of `events`, its source added to `runLoop` (common modes).
    static support::Expected<std::shared_ptr<EventTapObserver>, EventTapError> create(
        Mask events, macos::CFRunLoopRef runLoop, const std::shared_ptr<EventTapObserverDelegate>& delegate);
    // The same for the events of one process.
    static support::Expected<std::shared_ptr<EventTapObserver>, EventTapError> create(
        Mask events, std::int32_t pid, macos::CFRunLoopRef runLoop,
        const std::shared_ptr<EventTapObserverDelegate>& delegate);
    ~EventTapObserver() override;

    std::shared_ptr<EventTapObserverDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<EventTapObserverDelegate>& delegate) { delegate_ = delegate; }
    macos::CFMachPortRef eventTap() const { return eventTap_; }
    macos::CFRunLoopRef runLoop() const { return runLoop_; }
    macos::CFRunLoopSourceRef runLoopSource() const { return runLoopSource_; }
    RefCon refCon() const { return refCon_; }

    // The last enable state that was set; writing a different one turns the tap on or off.
    // Write it only on the run loop's thread.
    bool isEnabled() const { return isEnabled_; }
    void setIsEnabled(bool enabled);

    // Hands the event to the delegate, if it still exists.
    void eventTapObserver(macos::CGEventRef event, macos::CGEventType type);

private:
    struct Token {
        explicit Token() = default;
    };

public:
    EventTapObserver(Token, RefCon refCon) : refCon_(refCon) {}

private:
    template <class MakeTap>
    static support::Expected<std::shared_ptr<EventTapObserver>, EventTapError> build(
        MakeTap makeTap, macos::CFRunLoopRef runLoop, const std::shared_ptr<EventTapObserverDelegate>& delegate);

    std::weak_ptr<EventTapObserverDelegate> delegate_;
    macos::CFMachPortRef eventTap_ = nullptr;
    const RefCon refCon_;
    macos::CFRunLoopRef runLoop_ = nullptr;
    macos::CFRunLoopSourceRef runLoopSource_ = nullptr;
    bool isEnabled_ = false;
};

// The tap's callback: looks the observer up by its ref-con and hands it the event; re-enables
// the tap after the system's time-out notice. Returns the event unchanged.
macos::CGEventRef globalTapCallback(macos::CGEventTapProxy proxy, macos::CGEventType type, macos::CGEventRef event,
                                    void* userInfo);

}  // namespace native
