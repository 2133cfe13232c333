/*
 * Takes a page's call through the key check, the allow-list and the command tables, then runs the
 * command where its table entry says: later on the main thread, on a worker, or in place. `invoke`
 * checks the key and passes the call to `invoke_admitted`, which a transport that has already
 * checked the key can call directly. Refusals after the key check are answered with an error
 * reply. `namespaces_` is filled by `add` and read without a lock, so registration must be
 * finished before calls arrive on other threads.
 */
#include "bridge/router.hpp"

#include "access/replies.hpp"
#include "bridge/page_calls.hpp"
#include "platform/main_thread.hpp"
#include "platform/window_errors.hpp"
#include "support/format.hpp"
#include "vornex/names.hpp"

namespace vornex {

// A page that calls with a wrong key is told nothing; the shell's log says so once, and then how
// often it went on, at most every ten seconds.
constexpr auto wrong_key_report_period = std::chrono::seconds(10);

Router::Router(InvokeKey key, std::optional<url::Url> app_base, std::vector<url::Url> asset_origins, AccessTable access,
               const WindowRegistry& windows, WorkerPool& workers, Platform& platform)
    : key_(std::move(key)),
      origins_(std::move(app_base), std::move(asset_origins)),
      access_(std::move(access)),
      windows_(windows),
      workers_(workers),
      platform_(platform),
      wrong_key_(fmt::format("{}: dropped a call that arrived with a wrong invoke key", names::shell_word),
                 fmt::format("{}: dropped {{}} more calls that arrived with a wrong invoke key", names::shell_word),
                 wrong_key_report_period) {}

namespace {

// What a queued call holds on to: its body, roughly.
std::size_t payload_size(const Payload& body) {
    // A 4096-byte binary body costs 4096; a JSON body costs 64 whatever its length.
    if (const auto* bytes = std::get_if<Bytes>(&body)) return bytes->size();
    return 64;  // JSON bodies of worker commands are small arguments
}

}  // namespace

void Router::add(std::string_view name, CommandNamespace commands) {
    // Each table has its own allocation, so growing the vector does not move it, and command
    // pointers held by queued tasks stay valid. If a name is added twice, `find` returns the
    // earlier table.
    namespaces_.emplace_back(std::string(name), std::make_unique<const CommandNamespace>(std::move(commands)));
}

const CommandNamespace* Router::find(std::string_view name) const {
    for (const auto& [n, commands] : namespaces_)
        if (n == name) return commands.get();
    return nullptr;
}

void Router::invoke(std::string_view webview, BridgeRequest request, std::function<void(Reply)> reply) const {
    if (!admits_key(request.invoke_key)) return;
    // A web view the registry does not know calls from no window and no document.
    invoke_admitted(webview, windows_.caller(webview).value_or(WindowRegistry::Caller{}), std::move(request),
                    Responder(std::move(reply)));
}

bool Router::admits_key(std::string_view key) const {
    if (key_.matches(key)) return true;
    wrong_key_.report();
    return false;
}

void Router::invoke_admitted(std::string_view webview, const WindowRegistry::Caller& caller, BridgeRequest request,
                             Responder reply) const {
    const auto split = split_command(request.command);
    // A bare word never runs here. This flag only decides whether it can be refused by the
    // allow-list before it is reported as not found.
    const bool checked = split.namespaced || access_.app_manifest();
    std::vector<const CommandGrant*> grants;
    // The channel fetch command skips the lookup and goes on with an empty grant list, but must
    // still be found in a namespace table below.
    if (checked && request.command != names::channel_fetch_command) {
        auto origin = origins_.classify(request.page_url);
        auto window_label = [&] { return caller.window; };
        auto found = access_.lookup(request.command, window_label, webview, origin);
        if (!found) {
            if (refusals_)
                refusals_(RefusedCall{request.command, request.page_url.href(), std::string(webview), window_label(),
                                      found.error()});
            return reply(fail(replies::not_allowed(request.command)));
        }
        // These are bare pointers, so the grants must outlive the call, even one waiting in a
        // queue.
        grants = std::move(*found);
    }
    if (!split.namespaced) return reply(fail(replies::command_not_found(request.command)));

    // Looked up only after the allow-list, so a refused page gets the same answer whether or not
    // the command exists.
    const auto* commands = find(split.ns);
    if (!commands) return reply(fail(replies::namespace_not_found(split.ns)));
    const auto* command = commands->find(split.word);
    if (!command) return reply(fail(replies::command_not_found(split.word)));

    Invocation call;
    call.word = std::string(split.word);  // before the command that `split` points into moves
    call.command = std::move(request.command);
    call.webview_label = std::string(webview);
    call.window_label = caller.window;
    call.document = caller.document;
    call.document_token = std::move(request.document_token);
    call.page_url = std::move(request.page_url);
    call.body = std::move(request.body);
    call.headers = std::move(request.headers);
    call.grants = std::move(grants);
    call.respond = std::move(reply);
    if (command->runs_on == RunsOn::MainThreadLater) {
        // A task the ending loop drops unrun still answers its call.
        auto unanswered = std::shared_ptr<void>(
            nullptr, [respond = call.respond](void*) { respond(fail(runtime_error(dropped_by_loop))); });
        auto respond = call.respond;
        auto posted = platform_.post(
            [call = std::move(call), command, unanswered]() mutable { call.respond(command->run(call)); });
        if (!posted) respond(fail(runtime_error(window_error_text(WindowError::LoopClosed))));
        return;
    }
    if (command->runs_on == RunsOn::Worker) {
        // Measured in its own statement: as an argument beside the capture that moves `call`, it
        // might read a body already moved away.
        const auto cost = payload_size(call.body);
        auto respond = call.respond;
        auto queued =
            workers_.submit([call = std::move(call), command]() mutable { call.respond(command->run(call)); }, cost);
        // A task the pool does not take is answered here, through the copy made before `call` was
        // moved.
        if (!queued) respond(fail(std::string(worker_pool_busy)));
        return;
    }
    call.respond(command->run(call));
}

}  // namespace vornex
