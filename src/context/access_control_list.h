#pragma once
// Which built-in commands the application's pages may call: granted to local pages in every
// window, the opener group limited to four address patterns, everything else refused.

#include "shell/access_control.h"

namespace context {

shell::AccessControl access_control_list();

}  // namespace context
