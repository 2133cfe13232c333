#pragma once
// The `app` namespace: the application's identity, its installer kind and the shell's version.
// Handlers answer synchronously and ignore any arguments. `register_listener` and
// `remove_listener` are granted but not provided, so they stay unknown words.
#include "bridge/invocation.hpp"

namespace vornex {

class AppNamespace final : public CommandNamespace {
public:
    bool handle(Invocation& call) override;
};

}  // namespace vornex
