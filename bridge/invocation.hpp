#pragma once
// The handler API: one allowed call as a command handler receives it, and the command table of a
// namespace.
//
// A namespace is a table of words. Each word has a handler, which answers a `Reply`, and says
// where it runs (RunsOn): on the main thread inside the dispatch, on the main thread posted from
// the dispatch, or on the worker pool. The services a handler may touch (the platform, the registries, the
// resource tables) are given to its namespace when the table is made, never the whole shell:
//
//     CommandNamespace window_namespace(WindowServices services) {
//         return CommandNamespace({
//             {"title", with(services, title), RunsOn::Worker},
//             ...
//         });
//     }
#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bridge/reply.hpp"
#include "manifest/permissions.hpp"
#include "support/args.hpp"
#include "support/http_headers.hpp"
#include "support/url/url.hpp"

namespace vornex {

// Answers a call once. Copies share the one-shot state, so a call may be handed to a worker.
class Responder {
public:
    Responder() = default;
    // `send(Reply)`: the state and the sender share one allocation.
    template <class Send>
    requires(!std::same_as<std::remove_cvref_t<Send>, Responder>) explicit Responder(Send send)
        : state_(std::make_shared<StateOf<Send>>(std::move(send))) {}

    void operator()(Reply reply) const {
        if (state_ && !state_->done.exchange(true)) state_->send(std::move(reply));
    }

private:
    struct State {
        virtual ~State() = default;
        virtual void send(Reply reply) = 0;
        std::atomic<bool> done{false};
    };
    template <class Send>
    struct StateOf final : State {
        explicit StateOf(Send s) : sender(std::move(s)) {}
        void send(Reply reply) override { sender(std::move(reply)); }
        Send sender;
    };
    std::shared_ptr<State> state_;
};

struct Invocation {
    std::string command;         // the full command string as sent
    std::string word;            // the command word the namespace sees
    std::string webview_label;   // the calling web view
    std::string window_label;    // the window that holds it
    std::uint64_t document = 0;  // the calling web view's document when the call arrived
    std::string document_token;  // the calling document's own token (empty: none was sent)
    url::Url page_url;           // the origin (scheme transport) or URL (post-message) of the caller
    Payload body;
    HttpHeaders headers;
    std::vector<const CommandGrant*> grants;  // the allow-list's own entries, which outlive every call
    Responder respond;

    Args args() const { return Args(word, body); }
};

// Where a command runs. MainThread: inside the dispatch. MainThreadLater: on the main thread, posted
// from the dispatch and answered from there, for work that may wait (a context menu stays up while
// the user chooses) and must not hold up the dispatch. Worker: on the worker pool; the handler may
// block, as the window queries do waiting for the main thread's answer (call_on_main).
enum class RunsOn { MainThread, MainThreadLater, Worker };

using Handler = std::function<Reply(Invocation& call)>;

struct Command {
    std::string_view word;
    Handler run;
    RunsOn runs_on = RunsOn::MainThread;
};

// A handler that reads its namespace's services: `run(services, call)`.
template <class Services>
Handler with(Services services, Reply (*run)(const Services&, Invocation&)) {
    return [services = std::move(services), run](Invocation& call) { return run(services, call); };
}

class CommandNamespace {
public:
    // `page_script` is added to every document after the core page scripts.
    explicit CommandNamespace(std::vector<Command> commands, std::string_view page_script = {})
        : commands_(std::move(commands)), page_script_(page_script) {}

    // The command of `word`; nothing when the namespace does not know it.
    const Command* find(std::string_view word) const {
        for (const auto& command : commands_)
            if (command.word == word) return &command;
        return nullptr;
    }
    std::string_view page_script() const { return page_script_; }
    const std::vector<Command>& commands() const { return commands_; }

private:
    std::vector<Command> commands_;
    std::string page_script_;
};

}  // namespace vornex
