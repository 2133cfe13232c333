// The channel argument reader, given the input as a string and, when it is JSON, as that value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bridge/channel.hpp"
#include "bridge/json_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)vornex::ArgReader<vornex::ChannelArg>::read(vornex::Json(text));
    if (auto json = vornex::read_json(text)) (void)vornex::ArgReader<vornex::ChannelArg>::read(*json);
    return 0;
}
