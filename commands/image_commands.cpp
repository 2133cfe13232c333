/*
 * Keeps RGBA images in the calling web view's resource table on behalf of the page. One call
 * stores pixels with their size and replies with a resource id; later calls send that id back to
 * read the pixels or the dimensions. Arguments are read before the table is touched, and errors
 * reach the page as failed replies.
 */
#include "commands/image_commands.hpp"

#include "commands/image_arg.hpp"
#include "support/arg_fields.hpp"
#include "support/format.hpp"

namespace vornex {
namespace {

// This build reads no image file format; the page must send RGBA data.
std::string no_decoder(std::string_view word) {
    return fmt::format(
        "`{}` is only supported when the ICO or PNG image decoders are built in, "
        "which this build does not carry",
        word);
}

struct NewImageArgs {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
constexpr ArgFields new_image_args{arg::required("rgba", &NewImageArgs::rgba),
                                   arg::required("width", &NewImageArgs::width),
                                   arg::required("height", &NewImageArgs::height)};

struct ImageRef {
    ResourceId rid = 0;
};
constexpr ArgFields image_ref_args{arg::required("rid", &ImageRef::rid)};

// The pixels are moved from the arguments into the shared Image, and the reply is its id. Their
// length is not compared with the size here; drawable_image in the menu builder checks it before a
// menu uses the image.
Reply new_image(const Invocation&, const Args& args, ResourceTable& table) {
    auto in = new_image_args.read(args);
    if (!in) return fail(std::move(in.error()));
    auto id = table.add(std::make_shared<Image>(std::move(in->rgba), in->width, in->height));
    return id ? ok(*id) : fail(id.error());
}

std::expected<std::shared_ptr<Image>, std::string> image_of(const Args& args, const ResourceTable& table) {
    auto in = image_ref_args.read(args);
    if (!in) return std::unexpected(std::move(in.error()));
    return table.get<Image>(in->rid, ResourceKind::Image);
}

Reply rgba(const Invocation&, const Args& args, ResourceTable& table) {
    auto image = image_of(args, table);
    if (!image) return fail(image.error());
    return ok(Json((*image)->rgba()));
}

Reply size(const Invocation&, const Args& args, ResourceTable& table) {
    auto image = image_of(args, table);
    if (!image) return fail(image.error());
    // A 32 by 16 image answers {"width": 32, "height": 16}.
    return ok(Json{{"width", (*image)->width()}, {"height", (*image)->height()}});
}

// Fails without reading the arguments, so a malformed call gets the same text.
Reply decode(const Invocation& call, const Args&, ResourceTable&) {
    return fail(no_decoder(call.word));
}

using ImageCommand = Reply (*)(const Invocation&, const Args&, ResourceTable&);

constexpr std::pair<std::string_view, ImageCommand> image_commands[] = {
    {"new", new_image}, {"from_bytes", decode}, {"from_path", decode}, {"rgba", rgba}, {"size", size},
};

}  // namespace

// Each command works in the calling web view's resource table.
CommandNamespace image_namespace(const WindowRegistry& windows) {
    std::vector<Command> commands;
    for (auto [word, run] : image_commands) {
        // `windows` is captured by reference, so the registry must outlive the returned namespace.
        commands.push_back({word, [&windows, run](Invocation& call) {
                                auto table = windows.webview_resources(call.webview_label);
                                return run(call, call.args(), *table);
                            }});
    }
    return CommandNamespace(std::move(commands));
}

}  // namespace vornex
