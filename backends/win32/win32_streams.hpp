#pragma once
// Byte streams between the core's buffers and COM's IStream, for web resource requests and
// responses.
#include <objidl.h>
#include <windows.h>

#include <cstdint>
#include <expected>
#include <vector>

#include "backends/win32/com.hpp"

namespace vornex::win32 {

// A read-only stream over `bytes`, which it owns: the buffer is moved in, never copied. Agile, so
// the web view may read it from any thread.
ComRef<IStream> make_bytes_stream(std::vector<std::uint8_t> bytes);

// Everything left in `stream`. Reads until a read delivers nothing: some streams answer S_FALSE
// on the read that reaches the end while still delivering bytes.
// Fails with HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) once more than `limit` bytes were read.
std::expected<std::vector<std::uint8_t>, HRESULT> read_all(IStream* stream,
                                                           std::size_t limit = static_cast<std::size_t>(-1));

}  // namespace vornex::win32
