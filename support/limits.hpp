#pragma once
// How much one page may make the shell hold or do. Every figure here is answered with a clear
// error when passed, and listed in docs/security.md: keep the two in step.
#include <cstddef>

namespace vornex::limits {

// The body of one call, on either transport (raw uploads included).
inline constexpr std::size_t request_body_bytes = std::size_t{64} << 20;
// Values in one JSON body or message (every number, string, object, array, true, false, null):
// a 1024 x 1024 RGBA image written as an array of numbers fits twice over.
inline constexpr std::size_t json_elements = std::size_t{1} << 23;

// The UTF-8 bytes of one event name, and of one menu label or menu item id.
inline constexpr std::size_t event_name_bytes = 1'024;
inline constexpr std::size_t menu_text_bytes = 1'024;

// Event listeners that one document of a web view may hold.
inline constexpr std::size_t listeners_per_webview = 4'096;
// Ids in one resource table (an object handed out twice has two), and the bytes its distinct
// objects hold (images' pixels): 16 images of 1024 x 1024.
inline constexpr std::size_t resources_per_table = 16'384;
inline constexpr std::size_t resource_bytes_per_table = std::size_t{64} << 20;
// Large channel messages waiting to be fetched by one web view, by count and by size.
inline constexpr std::size_t parked_messages_per_webview = 1'024;
inline constexpr std::size_t parked_bytes_per_webview = std::size_t{1} << 30;
// Entries that showing one menu builds, every place of a shared submenu counted, and the bytes of
// their labels. GTK builds a popup or a menu bar whole, on the main thread: about 0.1 ms an entry
// and 0.4 ms a KiB of label (bench/desktop/menu_build.c), so these keep one build under 100 ms.
inline constexpr std::size_t menu_entries = 800;
inline constexpr std::size_t menu_label_bytes_shown = 16 * 1'024;

// Calls waiting for the worker pool, by count and by the size of their bodies.
inline constexpr std::size_t queued_worker_calls = 4'096;
inline constexpr std::size_t queued_worker_bytes = std::size_t{256} << 20;

}  // namespace vornex::limits
