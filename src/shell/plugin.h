#pragma once
// A plugin of the shell: a name, a set-up hook run on the main thread when the application is
// built (or at once when added to a running one), an optional release hook run when the shell
// releases its plugins, the script it puts into every page, and its own commands, which pages
// invoke as "plugin:" + name + "|" + command.

#include <functional>
#include <map>
#include <string>

#include "shell/error.h"

namespace shell {

class AppHandle;
struct Invoke;

struct Plugin {
    std::string name;
    std::function<Result<void>(AppHandle&)> setup;
    std::function<void(AppHandle&)> drop;
    std::string init_script = {};
    std::map<std::string, std::function<void(Invoke)>> commands = {};
};

}  // namespace shell
