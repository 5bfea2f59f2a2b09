#pragma once
// How the event loop waits between iterations, and when it ends. Chosen by the application's
// callback through the reference it receives with every event.

#include <cstdint>
#include <string>

#include "windowing/instant.h"

namespace kesh::event_loop {

class ControlFlow {
public:
    enum class Kind : uint8_t { Poll = 0, Wait = 1, WaitUntil = 2, Exit = 3 };

    // Keep running: the run loop does not sleep.
    static ControlFlow Poll() { return ControlFlow(Kind::Poll); }
    // Sleep until something wakes the run loop.
    static ControlFlow Wait() { return ControlFlow(Kind::Wait); }
    // Sleep until the time point or until something wakes the run loop.
    static ControlFlow WaitUntil(Instant deadline) {
        ControlFlow f(Kind::WaitUntil);
        f.deadline_ = deadline;
        return f;
    }
    // End the run with this exit code; final once set.
    static ControlFlow Exit(int32_t code) {
        ControlFlow f(Kind::Exit);
        f.exit_code_ = code;
        return f;
    }

    ControlFlow() = default;  // Poll

    Kind kind() const { return kind_; }
    bool is_poll() const { return kind_ == Kind::Poll; }
    bool is_wait() const { return kind_ == Kind::Wait; }
    bool is_wait_until() const { return kind_ == Kind::WaitUntil; }
    bool is_exit() const { return kind_ == Kind::Exit; }
    // Meaningful for WaitUntil.
    Instant deadline() const { return deadline_; }
    // Meaningful for Exit.
    int32_t exit_code() const { return exit_code_; }

    // Compared by alternative and payload.
    friend bool operator==(const ControlFlow& a, const ControlFlow& b) {
        if (a.kind_ != b.kind_) return false;
        if (a.kind_ == Kind::WaitUntil) return a.deadline_ == b.deadline_;
        if (a.kind_ == Kind::Exit) return a.exit_code_ == b.exit_code_;
        return true;
    }

    std::string debug_string() const;

private:
    explicit ControlFlow(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::Poll;
    Instant deadline_{};
    int32_t exit_code_ = 0;
};

}  // namespace kesh::event_loop
