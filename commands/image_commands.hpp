#pragma once
// The `image` command namespace: RGBA images in the calling web view's resource table.
#include <string_view>

#include "bridge/invocation.hpp"

namespace vornex {

inline constexpr std::string_view image_namespace_name = "image";

class ImageNamespace : public CommandNamespace {
public:
    bool handle(Invocation& call) override;
};

}  // namespace vornex
