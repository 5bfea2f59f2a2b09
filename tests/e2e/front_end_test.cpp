// The real front end in the real web engine, through the built host: its main page starts,
// answers a companion client's handshake and requests over TLS, and creates the windows that
// the client's requests ask for.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "e2e/support/front_end_host.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

TEST(FrontEnd, TheMainPageAnswersACompanionsHandshakeAndRequestsOverTls) {
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    ASSERT_NO_FATAL_FAILURE(f.start(display));

    const Json& answer = f.handshake_answer;
    EXPECT_EQ(answer["id"], "hello");
    EXPECT_EQ(answer["action"], "handshake");
    EXPECT_EQ(answer["type"], "response");
    EXPECT_EQ(answer["data"]["status"], "success") << answer;
    EXPECT_EQ(answer["data"]["data"]["client"], "Pellory") << answer;
    EXPECT_EQ(answer["data"]["data"]["version"], "2.9.1") << answer;
    EXPECT_EQ(answer["data"]["data"]["protocolVersion"], 0) << answer;
    EXPECT_EQ(answer["data"]["data"]["options"]["nonce"], f.server_nonce) << answer;

    Json unknown = f.ask("2", "noSuchAction");
    EXPECT_EQ(unknown["id"], "2") << unknown;
    EXPECT_EQ(unknown["data"]["status"], "failure") << unknown;
    EXPECT_EQ(unknown["data"]["data"]["name"], "UnknownRPCActionException") << unknown;
    EXPECT_EQ(unknown["data"]["data"]["message"], "Unknown action: noSuchAction") << unknown;

    Json echo = f.ask("3", "echo", {{"text", "ünïcode ✓"}});
    EXPECT_EQ(echo["data"]["status"], "success") << echo;
    EXPECT_EQ(echo["data"]["data"], Json({{"text", "ünïcode ✓"}})) << echo;

    ASSERT_NO_FATAL_FAILURE(f.stop());
}

// Requests that the host's reader refuses but the front end's JSON reading takes are answered
// through the real front end, under the id as the front end reads it (a lone surrogate written
// back as its lower-case escape, the later of two ids).
TEST(FrontEnd, RequestsOnlyThePageCanReadAreAnsweredUnderTheirId) {
    PELLORY_VIRTUAL_DISPLAY(display);
    FrontEndHost f;
    ASSERT_NO_FATAL_FAILURE(f.start(display));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    struct Case {
        const char* what;
        std::string text;
        std::string page_id;  // as the front end writes it back
    };
    const Case cases[] = {
        {"a lone surrogate in the id", R"({"id":"\uD800e1","action":"echo","type":"request","data":{"t":"x"}})",
         R"("\ud800e1")"},
        {"a lone surrogate in the data", R"({"id":"e2","action":"echo","type":"request","data":{"t":"cut \ud800"}})",
         R"("e2")"},
        {"the id twice", R"({"id":"e0","id":"e3","action":"echo","type":"request","data":{}})", R"("e3")"},
        {"nesting 130 levels deep",
         R"({"id":"e4","action":"echo","type":"request","data":{"n":)" + std::string(130, '[') + std::string(130, ']') +
             "}}",
         R"("e4")"},
        {"a number past the floating-point range", R"({"id":"e5","action":"echo","type":"request","data":{"n":1e400}})",
         R"("e5")"},
    };
    f.client->set_timeout(15000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(f.client->send_frame(c.text));
        auto reply = f.client->read_frame();
        ASSERT_TRUE(reply) << "no answer";
        EXPECT_NE(reply->find(R"("id":)" + c.page_id), std::string::npos) << *reply;
        EXPECT_NE(reply->find(R"("status":"success")"), std::string::npos) << *reply;
    }
    ASSERT_NO_FATAL_FAILURE(f.stop());
}

// In both places the background realm can run.
TEST(FrontEnd, AClientsRequestMakesTheMainPageCreateAWindow) {
    PELLORY_VIRTUAL_DISPLAY(display);
    for (const std::string mode : {"iframe", "shared-worker"}) {
        SCOPED_TRACE(mode);
        FrontEndHost f;
        ASSERT_NO_FATAL_FAILURE(f.start(display, mode));
        ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;

        Json opened = f.ask("open", "openAssistant");
        EXPECT_EQ(opened["data"]["status"], "success") << opened;

        auto page = f.next_created_page();
        ASSERT_TRUE(page) << "no window was created";
        const auto& [label, url] = *page;
        EXPECT_TRUE(
            std::regex_match(label, std::regex("w-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
            << label;
        // The main window's settings travel in the created window's address; no empty features.
        EXPECT_EQ(url, "vellorane://localhost/index.html?id=" + label + "&backgroundWorkerMode=" + mode +
                           "&backendEnvironment=prod&devToolsMode=disable");

        // The assistant's app shows the window; as a popup it may become key but never main.
        Json window;
        const auto end = std::chrono::steady_clock::now() + kHangGuard;
        while (std::chrono::steady_clock::now() < end) {
            auto reply = f.user->call("read_window", {{"label", label}});
            ASSERT_TRUE(reply);
            ASSERT_EQ((*reply)["ok"], true) << *reply;
            window = (*reply)["result"];
            if (window["visible"] == true) break;
        }
        EXPECT_EQ(window["visible"], true) << window;
        EXPECT_EQ(window["isMainWindow"], false) << window;

        ASSERT_NO_FATAL_FAILURE(f.stop());
    }
}

}  // namespace
}  // namespace e2e
