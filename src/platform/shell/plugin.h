#pragma once
// A plugin of the shell: a name, a set-up hook run on the main thread when the application is
// built (or at once when added to a running one), and an optional release hook run when the
// shell releases its plugins.

#include <functional>
#include <string>

#include "platform/shell/error.h"

namespace shell {

class AppHandle;

struct Plugin {
    std::string name;
    std::function<Result<void>(AppHandle&)> setup;
    std::function<void(AppHandle&)> drop;
};

}  // namespace shell
