// No page writes a file: with the home folder, the user's folders and the download folder all in a
// fresh temporary folder, a navigation to an attachment, to a type the engine cannot show, a
// script's click on a link with the download attribute (in a window's page, in the main page, and
// on a foreign page without the bridge) are each refused with a warning naming the address, no
// file of theirs appears anywhere in that folder, and the host still answers its clients.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/support/front_end_host.h"
#include "e2e/support/page_console.h"
#include "e2e/support/virtual_display.h"
#include "testing/http_server.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using testing_support::HttpServer;
namespace fs = std::filesystem;

// Every file a page tries to save is named with this.
constexpr const char* kMark = "pellory-dl-";

struct TemporaryFolder {
    fs::path path;
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "pellory-downloads-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The click on a link with the download attribute, by the page's script; the script's value is
// the link's address.
std::string download_click(const std::string& href, const std::string& name) {
    return "(() => { const a = document.createElement('a'); a.href = " + href + "; a.download = " + Json(name).dump() +
           "; document.body.appendChild(a); a.click(); return a.href; })()";
}

// A navigation of the page to the address; the script's value is the address.
std::string navigation(const std::string& address) {
    return "location = " + Json(address).dump() + "; " + Json(address).dump();
}

TEST(Downloads, NoPageWritesAFileInAnyView) {
    PELLORY_VIRTUAL_DISPLAY(display);
    TemporaryFolder root;
    ASSERT_FALSE(root.path.empty());
    const fs::path home = root.path / "home";
    const fs::path downloads = home / "Downloads";
    const fs::path config = root.path / "config";
    fs::create_directories(downloads);
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";

    HttpServer web;
    web.serve_page("/pellory-dl-attachment.txt", "saved", "text/plain",
                   {"Content-Disposition: attachment; filename=\"pellory-dl-attachment.txt\""});
    web.serve_page("/pellory-dl-type.bin", "saved", "application/x-pellory-unknown");
    web.serve_page("/pellory-dl-foreign.txt", "saved", "text/plain");
    web.serve_page("/foreign.html", "<!doctype html><html><body><p>not the application</p></body></html>");

    FrontEndHost f;
    f.env = {{"HOME", home.string()},
             {"XDG_CONFIG_HOME", config.string()},
             {"XDG_DOWNLOAD_DIR", downloads.string()},
             {"XDG_DATA_HOME", (root.path / "data").string()},
             {"XDG_CACHE_HOME", (root.path / "cache").string()}};
    // Developer tools are on, so that the user may type into the consoles of the views.
    ASSERT_NO_FATAL_FAILURE(f.start(display, "shared-worker", {"--dev-tools-mode", "enable"}));
    ASSERT_EQ(f.handshake_answer["data"]["status"], "success") << f.handshake_answer;
    // A window of the application's page beside the main one.
    EXPECT_EQ(console(*f.user, "main",
                      "window.__PELLORY__.core.invoke('plugin:webview|create_webview_window', { options: { label: "
                      "'w-pages', url: 'vellorane://localhost/index.html?id=w-pages&backgroundWorkerMode=shared-"
                      "worker&devToolsMode=enable', visible: false, devtools: true } }); true"),
              true);
    console_until(*f.user, "w-pages", "typeof window.__PELLORY__ === 'object' && document.readyState === 'complete'");

    const std::string blob = "URL.createObjectURL(new Blob(['saved'], { type: 'text/plain' }))";
    struct Case {
        const char* what;
        const char* label;   // the view
        std::string script;  // its value is the address saved from
    };
    const Case cases[] = {
        {"a navigation to an attachment", "w-pages", navigation(web.base_url() + "/pellory-dl-attachment.txt")},
        {"a navigation to a type the engine cannot show", "w-pages",
         navigation(web.base_url() + "/pellory-dl-type.bin")},
        {"a script's click on a download link in a window's page", "w-pages",
         download_click(blob, "pellory-dl-window.txt")},
        {"a script's click on a download link in the main page", "main", download_click(blob, "pellory-dl-main.txt")},
        {"a foreign page's click on a download link", "w-pages", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json address;
        if (c.script.empty()) {
            // The window goes to a foreign page, which gets nothing of the bridge, and its script clicks.
            console(*f.user, c.label, "location = " + Json(web.base_url() + "/foreign.html").dump() + "; true");
            console_until(*f.user, c.label,
                          "location.pathname === '/foreign.html' && document.readyState === 'complete' && "
                          "typeof window.__PELLORY__ === 'undefined'");
            address = console(*f.user, c.label, download_click("'/pellory-dl-foreign.txt'", "pellory-dl-foreign.txt"));
        } else {
            address = console(*f.user, c.label, c.script);
        }
        ASSERT_TRUE(address.is_string()) << address;
        EXPECT_TRUE(f.host->read_stderr_matching([&](const std::string& line) {
            return (line.find("Refusing a download") != std::string::npos ||
                    line.find("The main view stays on the application's page") != std::string::npos) &&
                   line.find(std::string("label=") + c.label + " ") != std::string::npos &&
                   line.find(address.get<std::string>()) != std::string::npos;
        })) << "the host never refused the download from "
            << address;
    }
    // The host still answers its clients.
    Json echoed = f.ask("echo", "echo", {{"after", "downloads"}});
    EXPECT_EQ(echoed["data"], Json({{"status", "success"}, {"data", {{"after", "downloads"}}}})) << echoed;
    ASSERT_NO_FATAL_FAILURE(f.stop());

    // Nothing of theirs was written, finished or in part, anywhere in the folder.
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(root.path))
        if (entry.path().filename().string().find(kMark) != std::string::npos) written.push_back(entry.path());
    EXPECT_TRUE(written.empty()) << written.front();
    EXPECT_TRUE(fs::is_empty(downloads));
}

}  // namespace
}  // namespace e2e
