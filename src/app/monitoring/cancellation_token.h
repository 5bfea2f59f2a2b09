#pragma once
// A cancellation token: copies share one state; cancelling any copy is seen by all, and runs
// the callbacks registered on it (once).

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace pellory_host::monitoring {

struct CancellationState;

class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool is_cancelled() const;

    // Runs `callback` on cancellation (at once, on this thread, if already cancelled) until the
    // registration is dropped.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&&) = delete;
        ~Registration();

    private:
        friend class CancellationToken;
        Registration(std::weak_ptr<CancellationState> state, unsigned long id) : state_(std::move(state)), id_(id) {}
        std::weak_ptr<CancellationState> state_;
        unsigned long id_ = 0;
    };
    Registration on_cancel(std::function<void()> callback) const;

    using State = CancellationState;

private:
    std::shared_ptr<State> state_;
};

struct CancellationState {
    std::mutex mutex;
    bool cancelled = false;
    unsigned long next_id = 1;
    std::map<unsigned long, std::function<void()>> callbacks;
};

}  // namespace pellory_host::monitoring
