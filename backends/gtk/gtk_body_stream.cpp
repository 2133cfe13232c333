#include "backends/gtk/gtk_body_stream.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "backends/gtk/gtk_ref.hpp"

namespace vornex::gtk {
namespace {

// Below this size the copy WebKit makes costs little, and the body may share pages with other
// allocations.
constexpr std::size_t release_threshold = 1024 * 1024;

struct ReleasingStream {
    GInputStream parent;
    Bytes* body;
    std::size_t offset;       // read so far
    std::uintptr_t released;  // end of the pages handed back
};
struct ReleasingStreamClass {
    GInputStreamClass parent_class;
};

void releasing_stream_pollable_init(GPollableInputStreamInterface* iface);

// Pollable and always readable, like a memory stream: WebKit then reads it on the main loop
// instead of handing every chunk to a thread.
G_DEFINE_TYPE_WITH_CODE(ReleasingStream, releasing_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, releasing_stream_pollable_init))

// Pages go back in runs of at least this many bytes, which keeps the system calls few.
constexpr std::uintptr_t release_step = 4 * 1024 * 1024;

// Pages wholly inside the part already read are never touched again: the stream only reads
// forward, and the buffer is freed without being read once the stream goes.
void release_read_pages(ReleasingStream& self) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(self.body->data());
    const std::uintptr_t from = std::max(self.released, (start + page - 1) / page * page);
    const bool all_read = self.offset == self.body->size();
    const std::uintptr_t to = (start + self.offset) / page * page;
    if (to <= from || (to - from < release_step && !all_read)) return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    self.released = to;
}

gssize releasing_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) {
    auto& self = *reinterpret_cast<ReleasingStream*>(stream);
    const std::size_t n = std::min<std::size_t>(count, self.body->size() - self.offset);
    std::memcpy(buffer, self.body->data() + self.offset, n);
    self.offset += n;
    release_read_pages(self);
    return static_cast<gssize>(n);
}

gboolean releasing_stream_close(GInputStream*, GCancellable*, GError**) {
    return TRUE;
}

gboolean releasing_stream_is_readable(GPollableInputStream*) {
    return TRUE;
}

GSource* releasing_stream_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
    GSource* ready = g_timeout_source_new(0);
    GSource* source = g_pollable_source_new_full(stream, ready, cancellable);
    g_source_unref(ready);
    return source;
}

gssize releasing_stream_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
    return releasing_stream_read(G_INPUT_STREAM(stream), buffer, count, nullptr, error);
}

void releasing_stream_pollable_init(GPollableInputStreamInterface* iface) {
    iface->is_readable = releasing_stream_is_readable;
    iface->create_source = releasing_stream_create_source;
    iface->read_nonblocking = releasing_stream_read_nonblocking;
}

void releasing_stream_finalize(GObject* object) {
    delete reinterpret_cast<ReleasingStream*>(object)->body;
    G_OBJECT_CLASS(releasing_stream_parent_class)->finalize(object);
}

void releasing_stream_class_init(ReleasingStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = releasing_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = releasing_stream_read;
    G_INPUT_STREAM_CLASS(klass)->close_fn = releasing_stream_close;
}

void releasing_stream_init(ReleasingStream* self) {
    self->body = nullptr;
    self->offset = 0;
    self->released = 0;
}

}  // namespace

GInputStream* body_stream(Bytes body) {
    // A memory stream is pollable, so WebKit reads it on the main loop without a thread hop.
    if (body.size() < release_threshold) {
        auto* owned = new Bytes(std::move(body));
        const GBytesRef bytes(g_bytes_new_with_free_func(
            owned->data(), owned->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, owned));
        return g_memory_input_stream_new_from_bytes(bytes.get());
    }
    auto* stream = static_cast<ReleasingStream*>(g_object_new(releasing_stream_get_type(), nullptr));
    stream->body = new Bytes(std::move(body));
    return G_INPUT_STREAM(stream);
}

}  // namespace vornex::gtk
