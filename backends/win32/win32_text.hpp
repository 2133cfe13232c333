#pragma once
// UTF-8 (the core's text) ↔ UTF-16 (Win32's), and the system's error messages. Invalid input is
// repaired with U+FFFD in both directions; nothing here fails.
#include <windows.h>

#include <string>
#include <string_view>

namespace vornex::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message for an error code, as the standard library writes an OS error:
// "Access is denied. (os error 5)".
std::string os_error_message(DWORD code);
// The same for a COM result: "The system cannot find the file specified. (HRESULT 0x80070002)".
std::string hresult_message(HRESULT result);

}  // namespace vornex::win32
