#include "shell/event_targets.h"

namespace shell {

bool listener_hears(const ListenTarget& listener, const EmitTarget& emission) {
    return !emission || !listener || *listener == *emission;
}

Result<ListenTarget> read_listen_target(const nlohmann::json& args) {
    auto target = args.find("target");
    if (target == args.end() || target->is_null()) return ListenTarget{};
    if (!target->is_string()) return fail("invalid args `target` for command `listen`: a label or null");
    return ListenTarget{target->get<std::string>()};
}

}  // namespace shell
