#include "platform/shell/plugins.h"

namespace shell::plugins {

Plugin opener() {
    return {"opener", [](AppHandle&) -> Result<void> { return {}; }, nullptr};
}

Plugin process() {
    return {"shell", [](AppHandle&) -> Result<void> { return {}; }, nullptr};
}

}  // namespace shell::plugins
