#pragma once
// The handler API: one allowed call as a command namespace receives it.
//
// A namespace answers `handle(call)` with false when it does not know the word (the caller then
// replies "not found"); otherwise it owns the call and must answer it exactly once through
// `call.respond`, now or later and from any thread.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/reply.hpp"
#include "manifest/permissions.hpp"
#include "support/args.hpp"
#include "support/http_headers.hpp"

namespace vornex {

class Shell;

// Answers a call once. Copies share the one-shot state, so a handler may hand it to a worker.
class Responder {
public:
    Responder() = default;
    explicit Responder(std::function<void(Reply)> send) : state_(std::make_shared<State>(std::move(send))) {}

    void operator()(Reply reply) const {
        if (state_ && !state_->done.exchange(true)) state_->send(std::move(reply));
    }

private:
    struct State {
        explicit State(std::function<void(Reply)> s) : send(std::move(s)) {}
        std::function<void(Reply)> send;
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> state_;
};

struct Invocation {
    Shell& shell;
    std::string command;        // the full command string as sent
    std::string word;           // the command word the namespace sees
    std::string webview_label;  // the calling web view
    std::string window_label;   // the window that holds it
    Payload body;
    HttpHeaders headers;
    std::vector<CommandGrant> grants;
    Responder respond;

    Args args() const { return Args(word, body); }
};

class CommandNamespace {
public:
    virtual ~CommandNamespace() = default;
    virtual bool handle(Invocation& call) = 0;
    // A script this namespace adds to every document, after the core page scripts.
    virtual std::string_view page_script() const { return {}; }
};

}  // namespace vornex
