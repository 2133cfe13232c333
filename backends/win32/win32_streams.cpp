/*
 * Wraps a byte buffer as a COM stream that can be read but not written, and drains a COM stream
 * back into a buffer. The buffer stays constant for the stream's life, so the read position is the
 * one piece of state that changes. Read, Seek and CopyTo take the lock before they touch that
 * position, and each continues from where the last one left it. Draining relies on Stat for a size
 * hint alone and works through repeated Read calls.
 */
#include "backends/win32/win32_streams.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace vornex::win32 {
namespace {

class BytesStream final : public ComObjectOf<Implements<IStream, IID_ISequentialStream, IID_IStream>,
                                             Implements<IAgileObject, IID_IAgileObject>> {
public:
    explicit BytesStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG wanted, ULONG* got) override {
        // A null target is accepted when zero bytes are wanted.
        if (!into && wanted) return STG_E_INVALIDPOINTER;
        std::lock_guard guard(lock_);
        // Seek may leave the position past the end, so it is clamped before the subtraction. With
        // 10 bytes and position 12 this gives 0, where the plain unsigned difference would wrap to
        // a huge count.
        const std::size_t left = bytes_.size() - std::min(position_, bytes_.size());
        const auto count = static_cast<ULONG>(std::min<std::size_t>(left, wanted));
        if (count) std::memcpy(into, bytes_.data() + position_, count);
        position_ += count;
        if (got) *got = count;
        // A short read is a success with S_FALSE: asking for 8 bytes with 4 left copies 4.
        return count == wanted ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override {
        std::lock_guard guard(lock_);
        long long base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<long long>(position_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<long long>(bytes_.size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        const long long target = base + move.QuadPart;
        // A refused seek leaves the position as it was. With 10 bytes, STREAM_SEEK_END and a move
        // of -4 give 6, while -11 is refused.
        if (target < 0) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<std::size_t>(target);
        if (now) now->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (!to) return STG_E_INVALIDPOINTER;
        std::lock_guard guard(lock_);
        const std::size_t left = bytes_.size() - std::min(position_, bytes_.size());
        // The minimum is taken in 64 bits before narrowing, so a caller may pass a huge count to
        // mean "the rest".
        std::size_t remaining = static_cast<std::size_t>(std::min<ULONGLONG>(left, count.QuadPart));
        ULONGLONG done = 0;
        HRESULT result = S_OK;
        while (remaining) {
            const auto chunk = static_cast<ULONG>(std::min<std::size_t>(remaining, 1u << 20));
            ULONG put = 0;
            result = to->Write(bytes_.data() + position_, chunk, &put);
            // The position advances by what the target accepted, not by what was offered, so after
            // a partial write the next chunk starts at the first byte not taken.
            position_ += put;
            done += put;
            remaining -= put;
            // A target that succeeds but takes nothing would otherwise keep this loop running
            // forever.
            if (FAILED(result) || put == 0) break;
        }
        if (read) read->QuadPart = done;
        if (written) written->QuadPart = done;
        return FAILED(result) ? result : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = {};
        // The name stays null whatever flag is passed, so the caller has no string to free.
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_.size();
        stat->grfMode = STGM_READ;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
        if (copy) *copy = nullptr;
        return E_NOTIMPL;
    }

private:
    std::mutex lock_;
    const std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace

ComRef<IStream> make_bytes_stream(std::vector<std::uint8_t> bytes) {
    return ComRef<IStream>::adopt(new BytesStream(std::move(bytes)));
}

std::expected<std::vector<std::uint8_t>, HRESULT> read_all(IStream* stream, std::size_t limit) {
    std::vector<std::uint8_t> bytes;
    if (!stream) return bytes;
    STATSTG stat{};
    // The size is only a hint: if Stat fails or reports more than the limit, reading goes ahead
    // without the reservation.
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart <= limit)
        bytes.reserve(static_cast<std::size_t>(stat.cbSize.QuadPart));
    constexpr ULONG chunk = 64 * 1024;
    for (;;) {
        const std::size_t at = bytes.size();
        // Checked before each read, so a stream of exactly `limit` bytes passes: with a limit of
        // 100, 100 bytes go on to the final empty read, and 101 fail here.
        if (at > limit) return std::unexpected(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
        bytes.resize(at + chunk);
        ULONG got = 0;
        const HRESULT result = stream->Read(bytes.data() + at, chunk, &got);
        // Cuts the buffer back to the bytes delivered, so the next read appends directly after
        // them.
        bytes.resize(at + got);
        if (FAILED(result)) return std::unexpected(result);
        if (got == 0) break;
    }
    return bytes;
}

}  // namespace vornex::win32
