// Pages hosted outside the process, on the other end of the page channel (page_link.h).
#include "shell/page_channel_host.h"

#include "shell/page_link.h"
#include "support/log.h"

namespace shell {
namespace {

constexpr const char* kTarget = "shell::app";

class ChannelPage final : public PageEndpoint {
public:
    ChannelPage(std::unique_ptr<PageLink> link, std::string label) : link_(std::move(link)), label_(std::move(label)) {}

    void start(const std::string& url, OnLine on_line) override {
        link_->send({{"kind", "load"}, {"label", label_}, {"url", url}});
        link_->start([on_line = std::move(on_line)](std::string_view line) { on_line(line, std::nullopt); });
    }
    bool send(const nlohmann::json& line) override { return link_->send(line); }
    bool send_text(std::string line) override { return link_->send_text(std::move(line)); }
    void close() override { link_->close(); }
    bool gone() const override { return link_->gone(); }

private:
    std::unique_ptr<PageLink> link_;
    std::string label_;
};

class ChannelHost final : public PageHost {
public:
    explicit ChannelHost(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<PageEndpoint> open(const std::shared_ptr<AppCore>&, const WindowAttributes& window,
                                       objc::Object*) override {
        auto link = PageLink::connect(path_);
        if (!link) {
            support::log::warn(kTarget, "Cannot reach the page channel; the page stays inert",
                               {{"label", window.label}});
            return nullptr;
        }
        return std::make_unique<ChannelPage>(std::move(link), window.label);
    }

private:
    std::string path_;
};

}  // namespace

std::shared_ptr<PageHost> page_channel_host(std::string path) { return std::make_shared<ChannelHost>(std::move(path)); }

}  // namespace shell
