#pragma once
// KeshAppDelegateParent: the application's delegate. It turns launching, termination, opened
// URLs, continued user activities and reopening into events of the event loop, and owns the
// aux state in which the Dock-visibility switch keeps its timing.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/macos/appkit/application.h"
#include "windowing/instant.h"

namespace kesh::platform_impl::platform {

struct AuxState {
    std::mutex lock;
    std::optional<Instant> dock_shown_at;  // the last Dock show, absent at first
};

class KeshAppDelegateParent final : public macos::NSApplicationDelegate {
public:
    // `new`: a delegate with its aux state (dock_shown_at absent).
    static std::shared_ptr<KeshAppDelegateParent> create();
    ~KeshAppDelegateParent() override;

    AuxState* auxState() const { return aux_state_; }

    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    void application_openURLs(const std::vector<macos::NSURL>& urls) override;
    bool application_willContinueUserActivityWithType(const std::string& type) override;
    bool application_continueUserActivity_restorationHandler(const macos::NSUserActivity& activity) override;
    bool applicationShouldHandleReopen_hasVisibleWindows(bool flag) override;
    bool applicationSupportsSecureRestorableState() override;

private:
    KeshAppDelegateParent() = default;
    AuxState* aux_state_ = nullptr;
};

}  // namespace kesh::platform_impl::platform
