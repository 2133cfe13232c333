#pragma once
// The `app` namespace: the application's identity, its installer kind and the shell's version.
// Handlers answer synchronously and ignore any arguments. `register_listener` and
// `remove_listener` are granted but not provided, so they stay unknown words.
#include <string_view>

#include "bridge/invocation.hpp"
#include "manifest/app_manifest.hpp"

namespace vornex {

inline constexpr std::string_view app_namespace_name = "app";

CommandNamespace app_namespace(const AppManifest& manifest);

}  // namespace vornex
