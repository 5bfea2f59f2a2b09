// JSON text as the document server reads it, and the typed readers of command arguments.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/logging/api.h"
#include "bridges/document_api/json_text.h"
#include "bridges/document_api/rpc_message.h"
#include "overlay/page_types.h"
#include "overlay/window_configuration/additional_window_configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pellory_host;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    document_api::json_text::Reader reader(text);
    document_api::json_text::Value value;
    const bool read = reader.read_value(value, 0);
    if (read) (void)document_api::json_text::to_text(value);
    // Checking a value without building it agrees with reading it, to the byte.
    document_api::json_text::Reader skipper(text);
    if (skipper.skip_value(0) != read || (read && skipper.position() != reader.position()) ||
        (!read && skipper.error().consumed != reader.error().consumed))
        __builtin_trap();
    // A message read for routing is refused exactly when a full read refuses it.
    auto full = document_api::rpc_message::read_message(text);
    auto routing = document_api::rpc_message::read_message(text, document_api::rpc_message::Keep::routing);
    if (full.has_value() != routing.has_value() || (!full && full.error() != routing.error())) __builtin_trap();

    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return 0;
    (void)overlay::read_rect(parsed);
    (void)overlay::read_edge_insets(parsed);
    (void)overlay::read_tracking_area_options(parsed);
    (void)window_configuration::read_additional_window_configuration(parsed);
    (void)logging::api::read_log_message(parsed);
    return 0;
}
