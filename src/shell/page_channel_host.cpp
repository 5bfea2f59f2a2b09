// Pages hosted outside the process, on the other end of the page channel (page_link.h).
#include "shell/page_channel_host.h"

#include <atomic>

#include "shell/app_core.h"
#include "shell/page_link.h"
#include "support/log.h"

namespace shell {
namespace {

constexpr const char* kTarget = "shell::app";

class ChannelPage final : public PageEndpoint {
public:
    ChannelPage(std::unique_ptr<PageLink> link, std::string label, std::weak_ptr<AppCore> app)
        : link_(std::move(link)), label_(std::move(label)), app_(std::move(app)) {}
    ~ChannelPage() override { close(); }

    // Each line waits until the pages' work queued for the main thread leaves room for it: a page
    // that calls faster than the main thread answers is not read meanwhile.
    void start(const std::string& url, OnLine on_line) override {
        link_->send({{"kind", "load"}, {"label", label_}, {"url", url}});
        link_->start([on_line = std::move(on_line), app = app_, closed = closed_](std::string_view line) {
            if (auto core = app.lock()) core->page_work.wait_for_room(*closed);
            on_line(line, std::nullopt);
        });
    }
    bool send(const nlohmann::json& line) override { return link_->send(line); }
    bool send_text(std::string line) override { return link_->send_text(std::move(line)); }
    void close() override {
        // A reader waiting for room gives up: the page is closing.
        closed_->store(true);
        if (auto core = app_.lock()) core->page_work.wake();
        link_->close();
    }
    bool gone() const override { return link_->gone(); }

private:
    std::unique_ptr<PageLink> link_;
    std::string label_;
    std::weak_ptr<AppCore> app_;
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
};

class ChannelHost final : public PageHost {
public:
    explicit ChannelHost(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<PageEndpoint> open(const std::shared_ptr<AppCore>& app, const WindowAttributes& window,
                                       objc::Object*) override {
        auto link = PageLink::connect(path_);
        if (!link) {
            support::log::warn(kTarget, "Cannot reach the page channel; the page stays inert",
                               {{"label", window.label}});
            return nullptr;
        }
        return std::make_unique<ChannelPage>(std::move(link), window.label, app);
    }

private:
    std::string path_;
};

}  // namespace

std::shared_ptr<PageHost> page_channel_host(std::string path) { return std::make_shared<ChannelHost>(std::move(path)); }

}  // namespace shell
