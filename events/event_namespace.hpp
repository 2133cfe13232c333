#pragma once
// The `event` command namespace: listen, unlisten, emit, emit_to.
#include "bridge/invocation.hpp"

namespace vornex {

class EventNamespace : public CommandNamespace {
public:
    bool handle(Invocation& call) override;
    std::string_view page_script() const override;
};

}  // namespace vornex
