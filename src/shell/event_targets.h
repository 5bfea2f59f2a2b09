#pragma once
// Event targets. A page listens to an event for any target, or for the target of one label. The
// host emits an event either to every listener, or to one label: that reaches the listeners for
// that label, in whichever page they are, and every listener without a target. The empty label
// is no window's, so an event emitted to it reaches only the listeners without a target.
//
// Lines to a page carry the emission's label ("target") when there is one; the page's bridge
// hands such an event only to its handlers that hear it.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/error.h"

namespace shell {

// The listeners an emission is for: every one (nullopt), or those that hear one label.
using EmitTarget = std::optional<std::string>;
// The emissions a listener takes: all of its event (nullopt), or those for one label.
using ListenTarget = std::optional<std::string>;

bool listener_hears(const ListenTarget& listener, const EmitTarget& emission);

// The "target" argument of a page's listen: absent or null (any target), or a label.
Result<ListenTarget> read_listen_target(const nlohmann::json& args);

}  // namespace shell
