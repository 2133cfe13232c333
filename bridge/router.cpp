#include "bridge/router.hpp"

#include <cstdio>

#include "access/replies.hpp"
#include "vornex/names.hpp"

namespace vornex {

Router::Router(InvokeKey key, std::optional<url::Url> app_base, AccessTable access, const WindowRegistry& windows,
               WorkerPool& workers)
    : key_(std::move(key)),
      origins_(std::move(app_base)),
      access_(std::move(access)),
      windows_(windows),
      workers_(workers) {}

void Router::add(std::string_view name, CommandNamespace commands) {
    namespaces_.emplace_back(std::string(name), std::make_unique<const CommandNamespace>(std::move(commands)));
}

const CommandNamespace* Router::find(std::string_view name) const {
    for (const auto& [n, commands] : namespaces_)
        if (n == name) return commands.get();
    return nullptr;
}

void Router::invoke(std::string_view webview, BridgeRequest request, std::function<void(Reply)> reply) const {
    if (!key_.matches(request.invoke_key)) {
        std::fputs("vornex: dropped a call that arrived with a wrong invoke key\n", stderr);
        return;
    }
    dispatch(webview, std::move(request), std::move(reply));
}

void Router::dispatch(std::string_view webview, BridgeRequest request, std::function<void(Reply)> reply) const {
    const auto split = split_command(request.command);
    const bool checked = split.namespaced || access_.app_manifest();
    std::vector<CommandGrant> grants;
    if (checked && request.command != names::channel_fetch_command) {
        auto origin = origins_.classify(request.page_url);
        auto window_label = [&] { return windows_.window_of(webview).value_or(std::string()); };
        auto found = access_.lookup(request.command, window_label, webview, origin);
        if (!found) return reply(fail(replies::not_allowed(request.command)));
        grants = std::move(*found);
    }
    if (!split.namespaced) return reply(fail(replies::command_not_found(request.command)));

    const auto* commands = find(split.ns);
    if (!commands) return reply(fail(replies::namespace_not_found(split.ns)));
    const auto* command = commands->find(split.word);
    if (!command) return reply(fail(replies::command_not_found(split.word)));

    Invocation call{request.command,         std::string(split.word),
                    std::string(webview),    windows_.window_of(webview).value_or(std::string()),
                    std::move(request.body), std::move(request.headers),
                    std::move(grants),       Responder(std::move(reply))};
    if (command->runs_on == RunsOn::Worker)
        return workers_.submit([call = std::move(call), command]() mutable { call.respond(command->run(call)); });
    call.respond(command->run(call));
}

}  // namespace vornex
