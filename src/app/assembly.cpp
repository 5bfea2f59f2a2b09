#include "app/assembly.h"

#include <unistd.h>
#include <string>
#include <string_view>

#include "app/command_table.h"
#include "app/context_hook.h"
#include "app/crash_reporting_hook.h"
#include "app/logging_setup.h"
#include "app/plugin_table.h"
#include "app/setup_hook.h"
#include "app/typed_events.h"
#include "app/typed_interface/export.h"
#include "app/typed_interface/shared_types.h"
#include "bridges/stdio_api/output.h"
#include "shell/runtime.h"
#include "support/fatal.h"
#include "support/fd_io.h"
#include "support/log.h"

namespace pellory_host {
namespace {

void info(std::string message) { support::log::info(kLogTarget, std::move(message)); }

}  // namespace

void log_start_up(const cli::Args& args) {
    info("Started.");
    info("background_worker_mode = " + std::string(cli::to_string(args.background_worker_mode)));
    info("backend_environment    = " + std::string(cli::to_string(args.backend_environment)));
    info("dev_tools_mode         = " + std::string(cli::to_string(args.dev_tools_mode)));
    info("features               = " + cli::features_list(args.features));
    info(std::string("sorvel                 = ") + (args.sorvel ? "true" : "false"));
}

shell::Builder assemble_application(std::vector<shell::Plugin> plugins, shell::CommandTable commands,
                                    shell::SetupHook setup_hook) {
    shell::Builder builder;
    builder.register_asynchronous_uri_scheme_protocol(
        kCustomScheme,
        [](shell::SchemeContext context, shell::SchemeRequest request, shell::SchemeResponder responder) {
            handle_asset_protocol_request(std::move(context), std::move(request), std::move(responder));
        });
    for (auto& plugin : plugins) builder.plugin(std::move(plugin));
    builder.invoke_handler(commands.handler(), commands.page_thread_commands());
    builder.setup(std::move(setup_hook));
    return builder;
}

void async_main(int argc, char** argv, support::Runtime& runtime) {
    // Command line: help ends with 0, any other parse failure with 2.
    std::vector<std::string> raw(argv + 1, argv + argc);
    auto parsed = cli::parse(raw);
    if (!parsed) {
        support::fd_io::write_all(STDOUT_FILENO, parsed.error().out);
        support::fd_io::write_all(STDERR_FILENO, parsed.error().err);
        ::_exit(parsed.error().status);
    }
    cli::Args args = std::move(*parsed);

    log_start_up(args);
    if (crash_reporting_active()) set_crash_reporting_tag("transport", cli::to_string(args.transport));

    // Typed tables: the registered type and the command descriptions, kept for the whole run
    // (this function never returns); nothing is rendered from them.
    typed_interface::TypeCollection described_types;
    typed_interface::describe_additional_window_configuration(described_types);
    typed_interface::describe_page_event_payloads(described_types);
    std::vector<typed_interface::CommandDescription> described_commands =
        typed_interface::export_commands(described_types);

    std::vector<TypedEvent> events = typed_event_table();
    bool dev_tools_permission = dev_tools_allowed(args.dev_tools_mode);

    shell::async_runtime::set(runtime.executor());

    shell::Builder builder = assemble_application(plugin_table(), command_table(),
                                                  async_main_setup_hook(args, dev_tools_permission, events));

    shell::Context context = generate_context_on_own_thread();

    auto app = builder.build(std::move(context));
    if (!app) support::fatal("error while running the application: " + app.error().message);

    // The run callback ignores every event, so it never prevents an exit.
    int code = app->run_return([](const shell::AppHandle&, shell::RunEvent) {});
    // Lines already handed to the parent get a moment to leave; a parent that does not read
    // does not hold the exit up.
    (void)stdio_api::LineWriter::standard_output().flush(stdio_api::kExitFlushLimit);
    ::_exit(code);
}

}  // namespace pellory_host
