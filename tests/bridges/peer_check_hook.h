#pragma once
// Puts a test's action at one exact point of the server's reading: the moment it asks whether a
// client has ended its sending side. What the action makes the client send arrives after every
// look the server took before that question, and before the answer to it.

#include <chrono>
#include <functional>
#include <memory>

namespace test_support::peer_check_hook {

// Keeps an action armed; one that has not run by the guard's end never runs.
class Armed {
public:
    Armed() = default;
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

// The next time any thread asks the system whether a peer has ended its sending side, `action`
// runs first, once; then the server's descriptor is waited on until the end has arrived (at most
// `limit`) before the question is answered.
[[nodiscard]] std::unique_ptr<Armed> before_next_peer_check(std::function<void()> action,
                                                            std::chrono::milliseconds limit = std::chrono::seconds(10));
// Whether the action has run.
bool ran();

}  // namespace test_support::peer_check_hook
