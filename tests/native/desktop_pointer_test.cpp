// From the desktop channel to a listener on the main thread: a pointer event that the test plays
// as the desktop enters the observer's tap and reaches its block.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "native/mouse_events_observer.h"
#include "native_test_waiting.h"
#include "platform/macos/desktop/desktop_channel.h"
#include "platform/macos/testing/testing.h"
#include "support/fd_io.h"

namespace {

// The test's end of the channel: one listening socket, one accepted connection, line reads.
class DesktopEnd {
public:
    DesktopEnd() {
        char tmpl[] = "/tmp/pellory-native-desktop-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        path_ = dir_ + "/d.sock";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        path_.copy(addr.sun_path, path_.size());
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
    }
    ~DesktopEnd() {
        if (fd_ >= 0) ::close(fd_);
        ::close(listener_);
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }
    bool accept() {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1) return false;
        fd_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return fd_ >= 0;
    }
    bool send(const nlohmann::json& line) { return support::fd_io::send_all(fd_, line.dump() + "\n"); }
    nlohmann::json read_line() {
        for (;;) {
            auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                auto line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return nlohmann::json::parse(line, nullptr, false);
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1) return nullptr;
            char chunk[1024];
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return nullptr;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    std::string dir_, path_, buffer_;
    int listener_ = -1;
    int fd_ = -1;
};

TEST(DesktopPointer, PlayedEventReachesTheObserversListener) {
    macos::testing::reset_live();
    auto observer = native::MouseEventsObserver::init();
    std::vector<macos::NSEvent> seen;
    auto listener = native::BlockBasedMouseEventsObserverListener::initWithBlock(
        [&](const macos::NSEvent& e) { seen.push_back(e); });
    observer->addListener(listener);

    DesktopEnd desktop;
    ASSERT_TRUE(macos::desktop_channel::start(desktop.path()));
    ASSERT_TRUE(desktop.accept());
    EXPECT_EQ(desktop.read_line()["kind"], "hello");

    ASSERT_TRUE(desktop.send({{"kind", "pointer"}, {"id", 1}, {"type", "left_mouse_down"}, {"x", 30}, {"y", 40}}));
    ASSERT_TRUE(desktop.send({{"kind", "pointer"},
                              {"id", 2},
                              {"type", "mouse_moved"},
                              {"x", 31},
                              {"y", 41},
                              {"user_data", native::vlEventMagicNumber}}));
    ASSERT_TRUE(desktop.send({{"kind", "pointer"}, {"id", 3}, {"type", "left_mouse_up"}, {"x", 32}, {"y", 42}}));
    for (int id = 1; id <= 3; ++id) {
        auto reply = desktop.read_line();
        EXPECT_EQ(reply["id"], id);
        EXPECT_EQ(reply["ok"], true);
        EXPECT_GE(reply["result"]["taps"].get<int>(), 1);
    }
    ASSERT_TRUE(native_test::run_main_until([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0].type, macos::NSEventTypeLeftMouseDown);
    EXPECT_EQ(seen[0].locationInWindow, (macos::NSPoint{30, 860}));
    EXPECT_EQ(seen[1].type, macos::NSEventTypeLeftMouseUp);

    macos::desktop_channel::stop();
    EXPECT_FALSE(macos::desktop_channel::is_open());
    macos::testing::reset_live();
}

}  // namespace
