/*
 * Lets the page create, read back and measure RGBA images by id. image_namespace turns the rows of
 * image_commands into commands; a call finds the resource table of its web view and runs the row's
 * function on the arguments. new_image stores an image and replies with its id, which rgba and
 * size look up again through image_of.
 */
#include "commands/image_commands.hpp"

#include "commands/image_arg.hpp"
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

// Arguments are read in turn, and the first that fails ends the command before the table is
// touched.
Reply new_image(const Invocation&, const Args& args, ResourceTable& table) {
    auto rgba = args.required<std::vector<std::uint8_t>>("rgba");
    if (!rgba) return fail(rgba.error());
    auto width = args.required<std::uint32_t>("width");
    if (!width) return fail(width.error());
    auto height = args.required<std::uint32_t>("height");
    if (!height) return fail(height.error());
    auto id = table.add(std::make_shared<Image>(std::move(*rgba), *width, *height));
    return id ? ok(*id) : fail(id.error());
}

std::expected<std::shared_ptr<Image>, std::string> image_of(const Args& args, const ResourceTable& table) {
    auto rid = args.required<ResourceId>("rid");
    if (!rid) return std::unexpected(rid.error());
    return table.get<Image>(*rid, ResourceKind::Image);
}

Reply rgba(const Invocation&, const Args& args, ResourceTable& table) {
    auto image = image_of(args, table);
    if (!image) return fail(image.error());
    return ok(Json((*image)->rgba()));
}

Reply size(const Invocation&, const Args& args, ResourceTable& table) {
    auto image = image_of(args, table);
    if (!image) return fail(image.error());
    return ok(Json{{"width", (*image)->width()}, {"height", (*image)->height()}});
}

// Reads no arguments, so even malformed ones get this reply; call.word puts the command that was
// used into the text.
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
        // The registry is captured by reference, so it must outlive the returned namespace; run is
        // copied because the loop variable ends with each pass. The table is looked up per call.
        commands.push_back({word, [&windows, run](Invocation& call) {
                                auto table = windows.webview_resources(call.webview_label);
                                return run(call, call.args(), *table);
                            }});
    }
    return CommandNamespace(std::move(commands));
}

}  // namespace vornex
