#pragma once
// The `resources` command namespace: the page releases an object it was handed.
#include <string_view>

#include "bridge/invocation.hpp"

namespace vornex {

inline constexpr std::string_view resources_namespace_name = "resources";

class ResourcesNamespace : public CommandNamespace {
public:
    bool handle(Invocation& call) override;
};

}  // namespace vornex
