// The post-message reader, and the reply script a read call's payload would produce.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/json_text.hpp"
#include "bridge/post_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto message = vornex::read_post_message(text);
    if (message) {
        if (const auto* json = std::get_if<vornex::Json>(&message->request.body)) {
            if (auto written = vornex::write_json(*json)) (void)vornex::embed_json(*written);
        }
    } else {
        (void)vornex::post_message_error(message.error());
    }
    return 0;
}
