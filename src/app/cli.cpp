/*
 * Turns the command line and a set of environment variables into typed Args, or into a Stop that
 * carries an exit status and the text to print. Tables that pair enum values with texts drive the
 * accepted values, the defaults, the error messages and the conversions back to text. CLI11 first
 * fills a struct of raw strings, then two small helper classes apply the environment cases handled
 * outside the parser, and only then are the strings converted to enums. A value on the command
 * line wins over the environment, which wins over the built-in default. Errors from all these
 * steps are CLI11 exceptions, caught in one place and turned into a usage error.
 */
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>

#include "support/utf8.h"

namespace pellory_host::cli {
namespace {

constexpr std::string_view kCommandName = "Pellory App";
// Options of this group parse normally but stay out of the help.
const std::string kHiddenGroup = "hidden";

// Drops the hidden group while the help is being rendered. Its options remain registered, so they
// still parse and still appear in get_options().
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_group(std::string group, bool is_positional, std::vector<const CLI::Option*> opts) const override {
        if (group == kHiddenGroup) return {};
        return CLI::Formatter::make_group(std::move(group), is_positional, std::move(opts));
    }
};

// A fixed list of value and text pairs, searched from the front. Each value and each text should
// occur once in a table, because the first match wins in both directions.
template <class E, size_t N>
using Texts = std::array<std::pair<E, std::string_view>, N>;

constexpr Texts<Transport, 3> kTransport{
    {{Transport::Tcp, "tcp"}, {Transport::Tls, "tls"}, {Transport::PortableTls, "portable-tls"}}};
constexpr Texts<BackgroundWorkerMode, 2> kWorkerMode{
    {{BackgroundWorkerMode::Iframe, "iframe"}, {BackgroundWorkerMode::SharedWorker, "shared-worker"}}};
constexpr Texts<BackendEnvironment, 5> kBackend{{{BackendEnvironment::Prod, "prod"},
                                                 {BackendEnvironment::Preprod, "preprod"},
                                                 {BackendEnvironment::Qa, "qa"},
                                                 {BackendEnvironment::Local, "local"},
                                                 {BackendEnvironment::LocalPreprod, "local-preprod"}}};
constexpr Texts<DevToolsMode, 4> kDevTools{{{DevToolsMode::Disable, "disable"},
                                            {DevToolsMode::Enable, "enable"},
                                            {DevToolsMode::OpenBgOnly, "open-bg-only"},
                                            {DevToolsMode::OpenAll, "open-all"}}};
constexpr Texts<Feature, 3> kFeature{{{Feature::PluginVundTextDecoration, "plugin-vund-text-decoration"},
                                      {Feature::PluginHostTextDecoration, "plugin-host-text-decoration"},
                                      {Feature::PluginVundInlineCard, "plugin-vund-inline-card"}}};
// A second set of texts for the same enum, used for the log and never for parsing. A new feature
// needs a row in both tables, or its log name comes out empty.
constexpr Texts<Feature, 3> kFeatureNames{{{Feature::PluginVundTextDecoration, "PluginVundTextDecoration"},
                                           {Feature::PluginHostTextDecoration, "PluginHostTextDecoration"},
                                           {Feature::PluginVundInlineCard, "PluginVundInlineCard"}}};

// The returned view points at a string literal, so it stays valid for the whole run. A value
// without a row gives an empty view.
template <class E, size_t N>
std::string_view text_of(const Texts<E, N>& table, E v) {
    for (const auto& [value, text] : table)
        if (value == v) return text;
    return {};
}

// The inverse of text_of, for texts that have passed one_of on the same table. Built-in defaults
// are not checked but are found too, because the Command constructor takes them from these tables.
template <class E, size_t N>
E value_of(const Texts<E, N>& table, std::string_view text) {
    for (const auto& [value, t] : table)
        if (t == text) return value;
    return table.front().first;  // unreachable: the option's check admits only the table's texts
}

template <class E, size_t N>
std::vector<std::string> all_texts(const Texts<E, N>& table) {
    std::vector<std::string> out;
    for (const auto& entry : table) out.emplace_back(entry.second);
    return out;
}

// Exact, case-sensitive membership; the message lists the possible values.
template <class E, size_t N>
CLI::Validator one_of(const Texts<E, N>& table) {
    // Joins the texts in table order, for example "tcp, tls, portable-tls". The string serves both
    // the error message and the validator's description in braces.
    std::string joined;
    for (const auto& t : all_texts(table)) joined += (joined.empty() ? "" : ", ") + t;
    return CLI::Validator(
        [table, joined](std::string& value) -> std::string {
            // An empty result means the value passed, following CLI11's convention for validators.
            // "TLS" fails against "tls" and gives "invalid value 'TLS' [possible values: tcp, tls,
            // portable-tls]". The lambda owns copies of the table and the joined text, so the
            // validator can outlive this call.
            for (const auto& entry : table)
                if (entry.second == value) return {};
            return "invalid value '" + value + "' [possible values: " + joined + "]";
        },
        "{" + joined + "}", "");
}

const char* kWorkerHelp =
    "Specify how Background Worker should be run.\n"
    "\n"
    "Available options:\n"
    "  - iframe: Run the Background worker in an iframe (default on macOS)\n"
    "  - shared-worker: Run the background worker in a SharedWorker (default on Windows)\n";
const char* kClickthroughHelp =
    "[deprecated!] Used to specify the clickthrough mode for transparent windows. Now deprecated and ignored.";
const char* kBackendHelp =
    "Specify the back-end environment to connect to.\n"
    "\n"
    "Available options:\n"
    "  - prod: Connect to production environments for all services (default)\n"
    "  - preprod: Connect to the pre-production (staging) environments for all services\n"
    "  - qa: Connect to the qa environment for all services\n"
    "  - local: Connect to a local instance of VUND and the QA environment for all other services\n"
    "  - local-preprod: Connect to a local instance of VUND and the pre-production environment for all other "
    "services\n";
const char* kDevToolsHelp =
    "Specify the dev tools mode.\n"
    "\n"
    "Available options:\n"
    "  - disable: Don't allow to open dev tools\n"
    "  - enable: Allow to open dev tools, but don't open them by default\n"
    "  - open-bg-only: Allow and open dev tools for Background Worker by default\n"
    "  - open-all: Allow and open dev tools for all windows by default\n";
const char* kSorvelHelp =
    "Enable Sorvel proxy.\n"
    "\n"
    "This flag, only available in dev mode,\n"
    "  - routes all HTTP traffic through https://localhost:4543/proxy.\n"
    "  - listens for connector messages at 1990 instead of 1989 (leaving 1989 open for sorvel)\n"
    "\n"
    "See https://localhost:4543/docs for more details.\n";
const char* kFeatureHelp = "Enable a runtime feature.";

// The raw texts the parser fills; converted into Args after a successful parse.
struct Raw {
    std::string transport;
    bool enable_transport_optimizations = false;
    std::string background_worker_mode;
    // Stays without a value when the option was not given at all, which is distinct from being
    // given as empty text.
    std::optional<std::string> clickthrough_mode;
    std::string backend_environment;
    std::string dev_tools_mode;
    bool sorvel = false;
    std::vector<std::string> features;
};

// A flag's environment variable: exactly "true" or "false".
class FlagEnv {
public:
    FlagEnv(CLI::Option* option, const char* variable, bool& target)
        : option_(option), variable_(variable), target_(target) {}

    // Must run after the parser, because count() tells only then whether the flag was on the
    // command line. An unset variable keeps the default. Anything but the two exact words is
    // refused, including "TRUE", "1" and the empty text.
    void apply() const {
        if (option_->count() > 0) return;
        const char* v = std::getenv(variable_);
        if (!v) return;
        std::string_view value(v);
        if (value == "true") {
            target_ = true;
        } else if (value == "false") {
            target_ = false;
        } else {
            // Thrown as a CLI11 error so that parse() reports it in the same form as a bad option.
            throw CLI::ValidationError(option_->get_name(),
                                       "invalid value '" + std::string(value) + "' [possible values: true, false]");
        }
    }

private:
    CLI::Option* option_;
    const char* variable_;
    // Refers to a member of the Command's raw struct, so a FlagEnv must not outlive its Command.
    bool& target_;
};

// A value option's environment variable that is set but empty: the parser skips it, so the
// empty text is parsed here like any other value (refused where the option's check refuses it).
class EmptyValueEnv {
public:
    EmptyValueEnv(CLI::Option* option, const char* variable, std::function<void(std::string)> assign,
                  std::optional<CLI::Validator> check = std::nullopt)
        : option_(option), variable_(variable), assign_(std::move(assign)), check_(std::move(check)) {}

    // Acts only when the variable exists, is empty and no value was received for the option. A
    // non-empty variable is left to the parser's own envname handling.
    void apply() const {
        if (option_->count() > 0) return;
        const char* v = std::getenv(variable_);
        if (!v || *v != '\0') return;
        std::string value;
        // With a check, TRANSPORT set to nothing is refused as "invalid value ''", since no table
        // holds an empty text. Without one, as for CLICKTHROUGH_MODE, the empty text is stored and
        // the option counts as given.
        if (check_) {
            std::string error = (*check_)(value);
            if (!error.empty()) throw CLI::ValidationError(option_->get_name(), error);
        }
        assign_(std::move(value));
    }

private:
    CLI::Option* option_;
    const char* variable_;
    std::function<void(std::string)> assign_;
    std::optional<CLI::Validator> check_;
};

// Holds the parser together with the storage it writes to. The options refer to raw and the
// lambdas capture this, so a Command must stay where it was built and is used as a local for one
// parse or one help text.
struct Command {
    CLI::App app{"", std::string(kCommandName)};
    Raw raw;
    std::vector<FlagEnv> flag_envs;
    std::vector<EmptyValueEnv> empty_value_envs;

    Command() {
        // Default texts are the display texts of the default values.
        raw.transport = std::string(text_of(kTransport, Transport::Tls));
        raw.background_worker_mode = std::string(text_of(kWorkerMode, BackgroundWorkerMode::Iframe));
        raw.backend_environment = std::string(text_of(kBackend, BackendEnvironment::Prod));
        raw.dev_tools_mode = std::string(text_of(kDevTools, DevToolsMode::Disable));

        // Repeating a single-value option or flag is an error instead of the last one winning.
        // parse() looks for this policy when it words the message.
        auto once = CLI::MultiOptionPolicy::Throw;
        auto* transport = app.add_option("--transport", raw.transport)
                              ->envname("TRANSPORT")
                              ->check(one_of(kTransport))
                              ->multi_option_policy(once)
                              ->group(kHiddenGroup);
        // Flags get no envname here. Their variables go through flag_envs at the end of the
        // constructor, which accepts only the exact words true and false.
        auto* optimizations = app.add_flag("--enable-transport-optimizations", raw.enable_transport_optimizations)
                                  ->multi_option_policy(once)
                                  ->disable_flag_override()
                                  ->group(kHiddenGroup);
        // default_str only sets the default shown in the help. The effective default is the text
        // already in raw, and passing that same member keeps the two in agreement.
        auto* worker_mode = app.add_option("-b,--background-worker-mode", raw.background_worker_mode, kWorkerHelp)
                                ->envname("BACKGROUND_WORKER_MODE")
                                ->check(one_of(kWorkerMode))
                                ->multi_option_policy(once)
                                ->default_str(raw.background_worker_mode);
        // Takes any text, as it has no check, and the value goes into Args unconverted.
        auto* clickthrough = app.add_option("--clickthrough-mode", raw.clickthrough_mode, kClickthroughHelp)
                                 ->envname("CLICKTHROUGH_MODE")
                                 ->multi_option_policy(once)
                                 ->group(kHiddenGroup);
        auto* backend = app.add_option("--backend-environment", raw.backend_environment, kBackendHelp)
                            ->envname("BACKEND_ENVIRONMENT")
                            ->check(one_of(kBackend))
                            ->multi_option_policy(once)
                            ->default_str(raw.backend_environment);
        auto* dev_tools = app.add_option("-d,--dev-tools-mode", raw.dev_tools_mode, kDevToolsHelp)
                              ->envname("DEV_TOOLS_MODE")
                              ->check(one_of(kDevTools))
                              ->multi_option_policy(once)
                              ->default_str(raw.dev_tools_mode);
        auto* sorvel =
            app.add_flag("-m,--sorvel", raw.sorvel, kSorvelHelp)->multi_option_policy(once)->disable_flag_override();
        // Each -f takes exactly one value, and repeats add up in the order given. "-f
        // plugin-vund-inline-card -f plugin-host-text-decoration" yields two features. Without
        // allow_extra_args(false) a vector option could also take the words that follow its value.
        auto* feature = app.add_option("-f,--feature", raw.features, kFeatureHelp)
                            ->envname("FEATURES")
                            ->check(one_of(kFeature))
                            ->expected(1)
                            ->allow_extra_args(false)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

        // Each entry repeats the variable name and the check of its option above, so a change to
        // either must be made in both places.
        empty_value_envs.emplace_back(
            transport, "TRANSPORT", [this](std::string v) { raw.transport = v; }, one_of(kTransport));
        empty_value_envs.emplace_back(
            worker_mode, "BACKGROUND_WORKER_MODE", [this](std::string v) { raw.background_worker_mode = v; },
            one_of(kWorkerMode));
        empty_value_envs.emplace_back(clickthrough, "CLICKTHROUGH_MODE",
                                      [this](std::string v) { raw.clickthrough_mode = v; });
        empty_value_envs.emplace_back(
            backend, "BACKEND_ENVIRONMENT", [this](std::string v) { raw.backend_environment = v; }, one_of(kBackend));
        empty_value_envs.emplace_back(
            dev_tools, "DEV_TOOLS_MODE", [this](std::string v) { raw.dev_tools_mode = v; }, one_of(kDevTools));
        empty_value_envs.emplace_back(
            feature, "FEATURES", [this](std::string v) { raw.features = {v}; }, one_of(kFeature));
        flag_envs.emplace_back(optimizations, "ENABLE_TRANSPORT_OPTIMIZATIONS", raw.enable_transport_optimizations);
        flag_envs.emplace_back(sorvel, "SORVEL", raw.sorvel);
        app.formatter(std::make_shared<HelpFormatter>());
    }

    // Meant to be called once parsing and both environment steps have succeeded, since value_of
    // relies on texts that were checked. The result holds its own copies and does not depend on
    // this Command.
    Args args() const {
        Args a;
        a.transport = value_of(kTransport, raw.transport);
        a.enable_transport_optimizations = raw.enable_transport_optimizations;
        a.background_worker_mode = value_of(kWorkerMode, raw.background_worker_mode);
        a.clickthrough_mode = raw.clickthrough_mode;
        a.backend_environment = value_of(kBackend, raw.backend_environment);
        a.dev_tools_mode = value_of(kDevTools, raw.dev_tools_mode);
        a.sorvel = raw.sorvel;
        for (const auto& f : raw.features) a.features.push_back(value_of(kFeature, f));
        return a;
    }

    std::string usage() const { return "Usage: " + std::string(kCommandName) + " [OPTIONS]\n"; }
};

}  // namespace

std::string_view to_string(Transport v) { return text_of(kTransport, v); }
std::string_view to_string(BackgroundWorkerMode v) { return text_of(kWorkerMode, v); }
std::string_view to_string(BackendEnvironment v) { return text_of(kBackend, v); }
std::string_view to_string(DevToolsMode v) { return text_of(kDevTools, v); }
std::string_view to_string(Feature v) { return text_of(kFeature, v); }
// Gives the enum-style name, such as PluginVundInlineCard, where to_string gives the command-line
// text plugin-vund-inline-card.
std::string_view feature_name(Feature v) { return text_of(kFeatureNames, v); }

// Keeps the given order and any duplicates. Two features give "[PluginVundTextDecoration,
// PluginVundInlineCard]" and an empty list gives "[]".
std::string features_list(const std::vector<Feature>& features) {
    std::string out = "[";
    for (size_t i = 0; i < features.size(); ++i) {
        if (i) out += ", ";
        out += feature_name(features[i]);
    }
    return out + "]";
}

// Renders the help from a fresh Command without parsing, so the defaults shown are the built-in
// ones.
std::string help() {
    Command command;
    return command.app.help();
}

// Expects the arguments without the program name. Help comes back as a Stop with status 0 and its
// text for standard output, any other failure as status 2 with its text for standard error.
// Nothing is printed here and the process is not ended; both are left to the caller.
support::Expected<Args, Stop> parse(const std::vector<std::string>& args) {
    Command command;
    // The message may quote raw argument bytes, which need not be valid UTF-8, so ill-formed
    // sequences are escaped before they reach the output.
    auto usage_error = [&command](const std::string& message) {
        return support::unexpected(Stop{2, "",
                                        "error: " + support::utf8::escape_ill_formed(message) + "\n\n" +
                                            command.usage() + "\nFor more information, try '--help'.\n"});
    };
    // A flag takes no value on the command line: "--sorvel=true" is refused like any other value.
    for (const auto& arg : args) {
        // Arguments after a bare "--" are not options, so the flag check stops there.
        if (arg == "--") break;
        for (const char* flag : {"--enable-transport-optimizations", "--sorvel"}) {
            std::string prefix = std::string(flag) + "=";
            // Tests whether arg begins with the prefix. The trailing "=" keeps the plain flag, and
            // longer names that merely start the same way, from matching.
            if (arg.rfind(prefix, 0) == 0)
                return usage_error("unexpected value '" + arg.substr(prefix.size()) + "' for '" + flag +
                                   "' found; no more were expected");
        }
    }
    // CLI11 takes the arguments in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // Help requests and bad arguments throw from here, so the environment steps below are
        // skipped. Asking for help therefore works even when SORVEL holds an unusable value.
        command.app.parse(reversed);
        for (const auto& f : command.flag_envs) f.apply();
        // The first bad variable throws and ends the checks, so one error is reported per run,
        // with flag variables tested before empty values.
        for (const auto& v : command.empty_value_envs) v.apply();
    } catch (const CLI::CallForHelp&) {
        return support::unexpected(Stop{0, command.app.help(), ""});
    } catch (const CLI::CallForAllHelp&) {
        return support::unexpected(Stop{0, command.app.help("", CLI::AppFormatMode::All), ""});
    } catch (const CLI::Error& e) {
        std::string message = e.what();
        // Name a repeated option plainly rather than as a count mismatch.
        for (const CLI::Option* opt : command.app.get_options()) {
            // "-d enable -d disable" leaves a count of 2 on --dev-tools-mode and gives "the
            // argument '--dev-tools-mode' cannot be used multiple times". --feature has another
            // policy and is passed over. If several options are repeated, the last one in the
            // parser's list is named.
            if (opt->get_multi_option_policy() == CLI::MultiOptionPolicy::Throw && opt->count() > 1)
                message = "the argument '" + opt->get_name() + "' cannot be used multiple times";
        }
        return usage_error(message);
    }
    return command.args();
}

}  // namespace pellory_host::cli
