#include "overlay/dock_position/dock_position.h"

namespace pellory_host::dock_position {

CommandResult get_dock_position(const shell::AppHandle&) { return nlohmann::json("unknown"); }

}  // namespace pellory_host::dock_position
