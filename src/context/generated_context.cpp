#include "context/generated_context.h"

#include <memory>

#include "context/access_control_list.h"
#include "context/asset_store.h"
#include "context/configuration.h"
#include "shell/page_scripts.h"

namespace pellory_host {

shell::Context build_generated_context() {
    shell::Context context;
    context.config = context::configuration();
    context.security = context::security_configuration();
    context.global_api = context.config["app"]["with_global_api"].get<bool>();
    if (context.global_api) context.page_scripts = shell::global_api_scripts();
    context.package_info = context::package_info();
    context.default_window_icon = context::default_window_icon();
    context.assets = std::make_shared<const context::EmbeddedAssets>(context::embedded_asset_store());
    context.access_control = context::access_control_list();
    return context;
}

}  // namespace pellory_host
