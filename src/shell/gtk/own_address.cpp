#include "shell/gtk/own_address.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "shell/gtk/web_context.h"
#include "shell/page_origin.h"
#include "support/log.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";

struct OwnAddress {
    std::string label;
    std::string address;
};

// The query of an address: what lies between its "?" and its fragment; empty without one.
std::string_view query_of(std::string_view address) {
    address = address.substr(0, address.find('#'));
    const size_t mark = address.find('?');
    return mark == std::string_view::npos ? std::string_view() : address.substr(mark + 1);
}

bool is_local(std::string_view address) {
    const std::string origin = origin_of_address(address);
    const std::vector<std::string> origins = local_origins();
    return !origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end();
}

// The address of the view's main frame changed: a load of another address started there (or was
// sent on to one), or the document changed its own address in place. Nothing of a load that
// starts has been asked of the application's scheme yet (its request follows), and a load begun
// now takes its place, so no document at another start-up query gets to run; a document that
// rewrote its own query is loaded again at the view's own address. Frames inside a page do not
// change the view's address, and load what they load.
void on_address_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    const auto* own = static_cast<const OwnAddress*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !is_local(uri) || query_of(uri) == query_of(own->address)) return;
    support::log::warn(kTarget, "The application's page runs with its view's own start-up query only",
                       {{"label", own->label}, {"url", uri}});
    webkit_web_view_load_uri(view, own->address.c_str());
}

}  // namespace

void keep_own_address(WebKitWebView* view, const std::string& label, const std::string& own_address) {
    g_signal_connect_data(
        view, "notify::uri", G_CALLBACK(on_address_changed), new OwnAddress{label, own_address},
        [](gpointer data, GClosure*) { delete static_cast<OwnAddress*>(data); }, GConnectFlags(0));
}

}  // namespace shell::web_engine
